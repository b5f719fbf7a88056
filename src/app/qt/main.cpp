/*
 * Program entry: returns whatever RunApplication returns for the command line.
 */
#include "app/qt/Application.h"

int main(int argc, char** argv) {
  return quillora::RunApplication(argc, argv);
}
