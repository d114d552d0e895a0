// The Ruv program. Everything lives in libruv; this only hands the command line over.
#include "app/application.h"

int main(int argc, char **argv)
{
    return ruv_application_main(argc, argv);
}
