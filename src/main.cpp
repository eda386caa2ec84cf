#include "app/application.h"
#include "platform/tesseract/openmp_thread_limit.h"

int main(int argc, char **argv)
{
    ensure_openmp_thread_limit(argv);
    return run_application(argc, argv);
}
