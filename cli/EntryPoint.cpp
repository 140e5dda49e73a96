// skilltable's entry point: the program itself is SkilltableMain (main.cpp).
#include "SkilltableMain.h"

int main(int argc, char** argv) { return SkilltableMain(argc, argv); }
