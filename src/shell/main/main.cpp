// The show's entry: everything happens in runShow.
#include "shell/shell.h"

int main() { return runShow(); }
