/*
 * Hands the command line to run_pipeline, whose result becomes the exit status.
 */
#include "PipelineDriver.h"

int main(int argc, char* argv[])
{
    return qova::run_pipeline(argc, argv);
}
