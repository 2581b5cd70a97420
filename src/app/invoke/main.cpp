// quelvar-invoke COMMAND ['JSON-ARGS']: one command of the real command table, without a window.
#include "app/commands.h"
#include "app/invoke/driver.h"

int main(int argc, char** argv) {
  return quelvar::app::run_driver(argc, argv, quelvar::app::command_table(), quelvar::app::driver_setup);
}
