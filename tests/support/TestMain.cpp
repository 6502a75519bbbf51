// Every test program runs in a fixed locale. A program of plain code starts
// no application object; one that needs Qt's event loop starts a
// QCoreApplication, and one that opens windows a QApplication on the
// offscreen platform (VELMORA_TEST_APPLICATION 1 or 2, set by the build).
// After each test, every override the program's libraries offer a test is
// put back, whether or not the test did so itself.
#include <clocale>
#include <cstdlib>
#include <gmock/gmock.h>

#if VELMORA_TEST_APPLICATION >= 1
#include "tests/support/OverrideReset.h"
#endif
#if VELMORA_TEST_APPLICATION == 1
#include <QCoreApplication>
#elif VELMORA_TEST_APPLICATION == 2
#include <QApplication>
#endif

int main(int argc, char** argv) {
    setenv("LC_ALL", "C.UTF-8", 1);
    std::setlocale(LC_ALL, "C.UTF-8");
#if VELMORA_TEST_APPLICATION == 1
    QCoreApplication app(argc, argv);
#elif VELMORA_TEST_APPLICATION == 2
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
#endif
    ::testing::InitGoogleMock(&argc, argv);
#if VELMORA_TEST_APPLICATION == 1
    ::testing::UnitTest::GetInstance()->listeners().Append(new OverrideReset(ResetFileOverrides));
#elif VELMORA_TEST_APPLICATION == 2
    ::testing::UnitTest::GetInstance()->listeners().Append(new OverrideReset(ResetEveryOverride));
#endif
    return RUN_ALL_TESTS();
}
