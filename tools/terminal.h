// What the tools need to know about their terminal and standard streams.
#pragma once

bool errorIsTerminal();  // true when standard error is an interactive terminal
bool outputIsTerminal(); // true when standard output is an interactive terminal
void prepareStreamOutput(); // standard output passes bytes as they are, and a reader gone is a failed write, not the end of the process
