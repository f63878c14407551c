#pragma once

#include <QDialog>

class QLabel;
class TDataModule1;

// The small window that says, at start-up, that the configuration database
// is being read while its server is slow to answer (it shows itself after
// kQuickAttach), and for how long the server has said nothing once that is
// ReadSilence::kTellAfter. Neither Escape nor its close button closes it:
// whoever waits for the data module's configurationLoaded() does.
class ConnectionWaitWindow : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kQuickAttachMs = 1000;

    explicit ConnectionWaitWindow(TDataModule1 &dataModule);
    ~ConnectionWaitWindow() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void showSilence(int seconds);

    TDataModule1 &m_dm;
    QLabel *m_text;
    QString m_connecting;
    bool m_cursor = false;
};
