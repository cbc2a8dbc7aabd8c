// The main() of the benchmarks that build pages: an offscreen application with the manager's
// pictures and texts loaded, then the registered benchmarks.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "quillon_resources.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitQuillonResources();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
