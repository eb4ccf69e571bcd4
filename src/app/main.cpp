/*
 * Settles the command line before the platform starts, then runs the program.
 */
#include "app/program.h"
#include "pc/pc.h"

int main(int argc, char** argv)
{
    pc_read_command_line(argc, argv);
    pc_start();
    run_program();
}
