#pragma once
// What every test of the FTP mirror starts from: a fresh data root and scripted
// boxes (CorvaneTest), the clock at 2026-03-07 09:05:03, an empty keyring, the
// mirror as the program starts it, short transfer timeouts and a real FTP server
// on 127.0.0.1. A fixture adds its own start (the agenda loaded, a password typed).
#include "agenda/engine/PasswordStore.h"
#include "agenda/settings/FtpMirror.h"
#include "agenda/settings/FtpTransfers.h"
#include "agenda/settings/frmFtp.h"
#include "agenda/settings/frmParamAgenda.h"
#include "platform/Clock.h"
#include "platform/SecretStore.h"
#include "support/FtpServer.h"
#include "support/TestEnv.h"

#include <QDateTime>

class FtpMirrorTest : public CorvaneTest {
protected:
    // `timeoutSeconds`: a silent server's wait (0: the program's own); `withServer`:
    // whether the FTP server runs.
    explicit FtpMirrorTest(int timeoutSeconds = 5, bool withServer = true)
        : timeoutSeconds_(timeoutSeconds), withServer_(withServer) {}

    // A derived SetUp goes on only when this one succeeded:
    //     FtpMirrorTest::SetUp(); if (HasFatalFailure()) return;
    void SetUp() override {
        CorvaneTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 3)));
        modEncodeDecode::resetForTests();
        secrets = secretStore.get();
        FtpMirror::resetForTests();
        if (timeoutSeconds_ > 0)
            FtpTransfers::setTimeoutForTests(timeoutSeconds_);
        if (withServer_) {
            QString why;
            ASSERT_TRUE(server.start(&why)) << why.toStdString();
        }
    }
    void TearDown() override {
        FtpMirror::resetForTests();
        server.stop();
        FtpTransfers::resetHooks();
        frmParamAgenda::resetHooks();
        CorvaneTest::TearDown();
        modEncodeDecode::resetForTests();
    }

    FtpServer server;
    FakeSecrets *secrets = nullptr;

private:
    int timeoutSeconds_;
    bool withServer_;
};
