// fpsetup: makes a working simulated fiscal printer (see fpsetup.cpp).
#include "fpsetup.hpp"

int main(int argc, char** argv) { return fpsetup_executa(argc, argv); }
