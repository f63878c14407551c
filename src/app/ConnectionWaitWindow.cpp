/*
 * Builds the start-up wait dialog for the configuration database. The constructor sets its text
 * and subscribes to the data module's silence reports. A one-shot timer shows the window, with a
 * wait cursor, only if the configuration is still pending after kQuickAttachMs. The destructor
 * restores the cursor only when that timer set it.
 */
#include "app/ConnectionWaitWindow.h"

#include "data/TDataModule1.h"
#include "settings/TConfigurazione.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

ConnectionWaitWindow::ConnectionWaitWindow(TDataModule1 &dataModule) : m_dm(dataModule)
{
    setObjectName(QStringLiteral("ConnectionWaitWindow"));
    setWindowTitle(QStringLiteral("Tolm Export"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *layout = new QVBoxLayout(this);
    m_connecting = QStringLiteral("Connessione al database di configurazione...\n")
                   + (m_dm.configurazione ? m_dm.configurazione->FFileConfig : QString());
    m_text = new QLabel(m_connecting, this);
    m_text->setObjectName(QStringLiteral("ConnectionWaitText"));
    layout->addWidget(m_text);
    connect(&m_dm, &TDataModule1::configurationSilent, this, &ConnectionWaitWindow::showSilence);
    // Fast attaches finish before this fires, so they never show the window or change the cursor.
    QTimer::singleShot(kQuickAttachMs, this, [this] {
        if (!m_dm.configurationPending())
            return;
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_cursor = true;
        show();
    });
}

ConnectionWaitWindow::~ConnectionWaitWindow()
{
    if (m_cursor)
        QApplication::restoreOverrideCursor();
}

void ConnectionWaitWindow::showSilence(int seconds)
{
    // Zero brings back the plain text; 12 adds a line saying the server has been silent for 12
    // seconds.
    m_text->setText(seconds == 0 ? m_connecting
                                 : m_connecting + QStringLiteral("\nNessuna risposta dal server da %1 secondi").arg(seconds));
}

void ConnectionWaitWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape)
        QDialog::keyPressEvent(event);
}

void ConnectionWaitWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
}
