#include <iostream>

#include "reader/zykeread.h"

int main(int argc, char** argv)
{
    return run_zykeread(argc, argv, std::cout, std::cerr);
}
