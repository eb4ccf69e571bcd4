#include "app/program.h"
#include "pc/pc.h"

int main()
{
    pc_start();
    run_program();
}
