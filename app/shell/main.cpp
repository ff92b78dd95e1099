/*
 * Hands control to run() and returns its result as the process status.
 */
#include "app/shell/run.hpp"

int main() { return tavro::shell::run(); }
