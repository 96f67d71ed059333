// What the tools need to know about their terminal and standard streams.
#pragma once

bool errorIsTerminal();  // true when standard error is an interactive terminal
bool outputIsTerminal(); // true when standard output is an interactive terminal
void setOutputBinary();  // standard output passes bytes as they are, with no line-end translation
