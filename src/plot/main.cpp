// tracestat-plot: reads a trace exactly as tracestat reads it and draws the
// run: the queues and busy channels over time, and how long entities waited.

#include "plot/command.h"

int main(int argc, char** argv) { return tracestat::plotCommand(argc, argv); }
