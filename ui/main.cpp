#include "ui/TovikApp.h"

int main(int argc, char** argv) { return quillon::CTovikApp().Run(argc, argv); }
