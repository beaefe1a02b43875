#pragma once

#include <QIcon>
#include <QWidget>

class QButtonGroup;
class QHBoxLayout;
class QStackedWidget;

// The strip of page tabs. Assistive technology hears it as a page tab list whose buttons
// are page tabs, the current one selected, though it is drawn as a row of tool buttons.
class PageTabStrip : public QWidget
{
    Q_OBJECT
public:
    explicit PageTabStrip(QWidget* parent = nullptr);
};

// The main window's page control: a strip of tab buttons, each an image above its caption,
// over a stack of pages.
class PageControl : public QWidget
{
    Q_OBJECT
public:
    explicit PageControl(QWidget* parent = nullptr);

    // The parent to make a page in before addPage(): a page made elsewhere is moved there, and
    // moving it styles every control on it again.
    QWidget* pageParent() const;
    void addPage(QWidget* page, const QString& caption, const QIcon& icon);
    int currentIndex() const;
    QWidget* currentPage() const;
    void setCurrentIndex(int index);
    int count() const;

signals:
    // Any mouse button went down on the tab strip, before a tab is switched.
    void tabStripPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PageTabStrip* m_strip;
    QHBoxLayout* m_stripLayout;
    QButtonGroup* m_tabs;
    QStackedWidget* m_pages;
};
