// Window tests need one QApplication for the whole test program; gtest_main runs the tests,
// so the application object is made by a global test environment.

#include "app/StartUp.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "vx_tests_app";
        static char* argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
        QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));
        QApplication::setQuitOnLastWindowClosed(false);
        vx::ApplyApplicationLook();
    }
    void TearDown() override {
        delete m_app;
        m_app = nullptr;
    }

private:
    QApplication* m_app = nullptr;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace
