#pragma once

#include <QDialog>

// "关于": the program's name, version, the maker's site, author and contact. A click on the
// picture, the name or the site asks for the maker's page.
class AboutWindow : public QDialog
{
    Q_OBJECT
public:
    // `site` is the maker's web site as shown, empty when none is set.
    explicit AboutWindow(const QString& site, QWidget* parent = nullptr);

signals:
    void makerPageRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
