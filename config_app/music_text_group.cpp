/*
 * Builds the music-and-text group: a read-only music path with browse and listen buttons above a
 * plain-text reminder field, in a four-column grid. The path changes only through browse() or
 * setMusicPath(). The listen button passes the current path to EditorSupport::toggleListen, and
 * the button's caption is what tells the group whether a preview is playing. hideEvent reads that
 * caption and stops the preview through m_preview.
 */
#include "music_text_group.h"

#include "config_context.h"
#include "editor_support.h"
#include "sound_player.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

// m_preview is taken from the context here, so the later stops go through this reference and never
// through m_context.
MusicTextGroup::MusicTextGroup(const QString& title, const Names& names, ConfigContext& context,
                               QWidget* parent)
    : QGroupBox(title, parent), m_context(context), m_preview(context.preview), m_music(new QLineEdit(this)),
      m_listen(new QPushButton(EditorSupport::kListen, this)), m_text(new QPlainTextEdit(this))
{
    m_music->setObjectName(names.music);
    // Read-only: the path comes from the browse dialog, not from typing.
    m_music->setReadOnly(true);
    m_music->setAccessibleName(names.musicAccessible);
    auto* browseButton = new QPushButton(QStringLiteral("..."), this);
    browseButton->setObjectName(names.browse);
    browseButton->setAccessibleName(QStringLiteral("选择") + names.musicAccessible);
    m_listen->setObjectName(names.listen);
    m_listen->setToolTip(QStringLiteral("试听所选的闹铃音乐"));
    m_text->setObjectName(names.text);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* textLabel = new QLabel(QStringLiteral("请输入提醒内容："), this);
    textLabel->setBuddy(m_text);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("音乐："), this), 0, 0);
    grid->addWidget(m_music, 0, 1);
    grid->addWidget(browseButton, 0, 2);
    grid->addWidget(m_listen, 0, 3);
    grid->addWidget(textLabel, 1, 0, 1, 4);
    grid->addWidget(m_text, 2, 0, 1, 4);
    // Column 1 takes the spare width, so the path field grows and the buttons keep their size.
    grid->setColumnStretch(1, 1);

    connect(browseButton, &QPushButton::clicked, this, &MusicTextGroup::browse);
    connect(m_listen, &QPushButton::clicked, this,
            [this] { EditorSupport::toggleListen(*m_listen, m_music->text(), m_context); });
}

QString MusicTextGroup::musicPath() const
{
    return m_music->text();
}

void MusicTextGroup::setMusicPath(const QString& path)
{
    m_music->setText(path);
}

QString MusicTextGroup::text() const
{
    return m_text->toPlainText();
}

void MusicTextGroup::setText(const QString& text)
{
    m_text->setPlainText(text);
}

// Stops without checking; hideEvent calls it only while the caption says a preview plays.
void MusicTextGroup::stopListening()
{
    m_preview.stop();
    m_listen->setText(EditorSupport::kListen);
}

void MusicTextGroup::hideEvent(QHideEvent* event)
{
    // Hidden with the editor: 返回列表, a plan saved, another tab, the window closed.
    if (m_listen->text() != EditorSupport::kListen)
        stopListening();
    QGroupBox::hideEvent(event);
}

void MusicTextGroup::browse()
{
    // A music file may be chosen before it is there (a drive not yet mounted, say).
    const QString path = EditorSupport::browseFile(this, m_folder, EditorSupport::kMusicFilter,
                                                   EditorSupport::FileChoice::MayBeMissing);
    // An empty result leaves the current path in place.
    if (!path.isEmpty())
        m_music->setText(path);
}
