/*
 * Hands the command line to quorvane::run, whose result becomes the exit code.
 */
#include "app/run.hpp"

int main(int argc, char** argv) { return quorvane::run(argc, argv); }
