// Process entry of the desktop program (and of its test-fixture twin): hands over to start-up.
#include "app/run.h"

int main(int argc, char** argv) { quelvar::app::run({argv, static_cast<std::size_t>(argc)}); }
