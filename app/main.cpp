// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/application.h"

int main(int argc, char** argv)
{
    // The whole program runs inside RunProgram, and its result becomes the exit code.
    return qn::RunProgram(argc, argv);
}
