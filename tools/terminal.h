// What the tools need to know about their terminal.
#pragma once

bool errorIsTerminal(); // true when standard error is an interactive terminal
