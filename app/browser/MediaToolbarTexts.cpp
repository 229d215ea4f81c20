/*
 * Puts together the English texts from fixed pieces, choosing them by control identifier, by the
 * facts of the selection and by counts. A tooltip takes its body from description(), which builds
 * four texts from the facts and looks the others up in a table; an unknown control gives an empty
 * body, and tooltip() passes that on as an empty result. The delete title and message work out the
 * same total from the same counts, so they agree on singular and plural. Apart from constant
 * tables built on first use, nothing is kept between calls.
 */
#include "browser/MediaToolbarTexts.h"

#include <QtCore/QHash>

namespace MediaToolbarTexts {

QString sortLabel(MediaSortOption option)
{
    // Without a default case, a compiler that checks enum switches can point out an option that
    // has no label. Such a value falls through to the empty text below.
    switch (option) {
    case MediaSortOption::nameAscending:
        return QStringLiteral("Name: A to Z");
    case MediaSortOption::nameDescending:
        return QStringLiteral("Name: Z to A");
    case MediaSortOption::dateAscending:
        return QStringLiteral("Date: oldest first");
    case MediaSortOption::dateDescending:
        return QStringLiteral("Date: newest first");
    }
    return {};
}

// Translates the option's name and leaves the wording to the other overload, so that each label is
// written in one place.
QString sortLabel(const QString &optionName)
{
    // Built at the first call and only read afterwards. Keys must match exactly, including case.
    static const QHash<QString, MediaSortOption> options{{QStringLiteral("nameAscending"), MediaSortOption::nameAscending},
                                                         {QStringLiteral("nameDescending"), MediaSortOption::nameDescending},
                                                         {QStringLiteral("dateAscending"), MediaSortOption::dateAscending},
                                                         {QStringLiteral("dateDescending"), MediaSortOption::dateDescending}};
    // The contains() test is needed because value() gives a zero-valued option for an absent key,
    // and that could pass for a real one.
    return options.contains(optionName) ? sortLabel(options.value(optionName)) : QString();
}

namespace {

// Joins three pieces: the action, the item or items, and what follows from it. With several false
// and allFavourite true, the text starts "Take the heart away from the selected item, so it no
// longer appears in Favourites."
QString favouriteDescription(bool several, bool allFavourite)
{
    QString text = allFavourite ? QStringLiteral("Take the heart away from") : QStringLiteral("Put a heart on");
    text += several ? QStringLiteral(" the selected items, so they ") : QStringLiteral(" the selected item, so it ");
    // The piece before ended in "it" or "they", so the verb here has to agree with it in number.
    if (allFavourite)
        text += several ? QStringLiteral("no longer appear") : QStringLiteral("no longer appears");
    else
        text += several ? QStringLiteral("appear") : QStringLiteral("appears");
    return text + QStringLiteral(" in Favourites. Hearts are kept in your Pod, so they follow you from one device to the next.");
}

// Handles the controls whose text depends on the facts first, then falls back to the table. The
// result is the Markdown body without the label.
QString description(const QString &control, const Facts &facts)
{
    // Counts files only, so a selection of one file and two folders still gets the singular
    // wording.
    const bool several = facts.files > 1;
    if (control == u"favourite")
        return favouriteDescription(several, facts.allFavourite);
    if (control == u"addToAlbum")
        return QStringLiteral("Put the selected %1 into Favourites or into one of your albums. **Create new album...** at the bottom of the "
                              "menu makes a new album, names it, and puts the selection straight into it. The photos and videos stay where "
                              "they are in your Pod; an album only gathers them together.")
            .arg(several ? QStringLiteral("items") : QStringLiteral("item"));
    // The label is inserted as it stands, so the caller has to fill facts.sortLabel for this
    // control.
    if (control == u"sort")
        return QStringLiteral("Order folders and files by name or by the time they were last recorded as changing on the Pod. Folders always "
                              "come first. Now: %1.")
            .arg(facts.sortLabel);
    if (control == u"download")
        return QStringLiteral("Save the original of each selected photo and video onto this device, at full size. The tiles and the preview "
                              "show smaller copies kept beside it, which is what keeps browsing quick.")
            + (several ? QStringLiteral(" You are asked where to save each one in turn.") : QString());
    // Filled once and shared by later calls, so only texts that do not depend on the facts belong
    // here; one built from them would keep the values of the first call. The identifier
    // multiSelectOff is a separate key, which the caller passes to get the text for leaving that
    // mode.
    static const QHash<QString, QString> fixed{
        {QStringLiteral("add"), QStringLiteral("Choose photos and videos on this device and put them into the folder you are looking at. They are "
                                               "encrypted with your security key on the way into your Pod.")},
        {QStringLiteral("newAlbum"), QStringLiteral("Make a new album and give it a name. Any photos and videos selected at the time go straight "
                                                    "into it; otherwise it starts empty, ready for **Add to album**.")},
        {QStringLiteral("preview"), QStringLiteral("Open the selected photo or video full size. Double tapping its tile does the same thing.")},
        {QStringLiteral("share"), QStringLiteral("Give other Solid users access to the selected items, by WebID and with the permissions you "
                                                 "choose. To share a whole album, use the share button on the album itself.")},
        {QStringLiteral("delete"), QStringLiteral("Remove the selected items from your Pod, and from every album they are in. Folders are removed "
                                                  "with everything inside them, and nothing can be undone. A photo or video someone else shared "
                                                  "with you is not theirs to lose: you decline it instead, and it is gone from your Library and "
                                                  "your albums until they share it again.")},
        {QStringLiteral("removeFromAlbum"), QStringLiteral("Take the selected items out of the album they were selected in. The photos and videos "
                                                           "themselves stay in your Pod, and in any other album they belong to.")},
        {QStringLiteral("multiSelect"), QStringLiteral("Select several items at once, each ticked as you tap it, to delete, download, share, "
                                                       "duplicate, heart or put them into an album together. Hold shift to select everything "
                                                       "between two taps.")},
        {QStringLiteral("multiSelectOff"), QStringLiteral("Go back to selecting one item at a time. Only the last item you tapped stays selected.")},
        {QStringLiteral("view"), QStringLiteral("Switch between the tiles and the detailed list, choose how big the tiles are, and choose how many "
                                                "items appear on a page.")},
        {QStringLiteral("more"), QStringLiteral("The actions used less often, such as duplicating, renaming or describing the selected items, and "
                                                "reading everything from your Pod again.")},
        {QStringLiteral("duplicate"), QStringLiteral("Make a copy of each selected photo and video beside the original, called `name_copy`, or "
                                                     "`name_copy_1`, `name_copy_2` and so on when that is taken. A copy starts with no heart and "
                                                     "in no album.")},
        {QStringLiteral("rename"), QStringLiteral("Give the selected item a new name. It keeps its heart and its place in every album.")},
        {QStringLiteral("move"), QStringLiteral("Put the selected items into another folder of your library. They keep their hearts and "
                                                "their places in every album.")},
        {QStringLiteral("info"), QStringLiteral("Show everything known about the selected item: its size, when it was added, how big the picture "
                                                "is, which camera took it and where.")},
        {QStringLiteral("refresh"), QStringLiteral("Read the album, your favourites and your albums from your Pod again.")},
    };
    // An identifier missing from the table gives an empty string, which tooltip() relies on to
    // recognise it.
    return fixed.value(control);
}

} // namespace

QString tooltip(const QString &control, const QString &label, const Facts &facts)
{
    const QString text = description(control, facts);
    // The blank line ends the bold label's paragraph, so the description starts a new one in
    // Markdown.
    return text.isEmpty() ? QString() : QStringLiteral("**") + label + QStringLiteral("**\n\n") + text;
}

QString deleteTitle(const DeleteCounts &counts)
{
    // Folders must already be counted in own: ownFolders is not added here and only affects the
    // wording of the message.
    const int total = counts.own + counts.shared;
    return total == 1 ? QStringLiteral("Delete this item?") : QStringLiteral("Delete %1 items?").arg(total);
}

// Has three forms: only own items, own and shared together, and only shared. The order of the
// tests matters, since each form relies on the earlier ones having been ruled out.
QString deleteMessage(const DeleteCounts &counts)
{
    const int total = counts.own + counts.shared;
    const bool one = total == 1;
    // The name is used only for a total of 1, so onlyName may stay empty for larger selections.
    const QString subject = one ? u'"' + counts.onlyName + u'"' : QStringLiteral("%1 items").arg(total);
    QString inside;
    // A single item is the folder itself, so "it" is enough. Among several the folders are
    // counted: 5 items with 2 folders give "Everything inside the 2 selected folders goes too."
    if (counts.ownFolders > 0) {
        inside = one ? QStringLiteral(" Everything inside it goes too.")
                     : QStringLiteral(" Everything inside the %1 selected %2 goes too.")
                           .arg(counts.ownFolders)
                           .arg(counts.ownFolders == 1 ? QStringLiteral("folder") : QStringLiteral("folders"));
    }
    if (counts.shared == 0)
        return subject + QStringLiteral(" will be removed from your Pod.") + inside + QStringLiteral(" This cannot be undone.");
    // Both kinds are present, so the total is at least 2 and each group gets its own paragraph.
    // With own 3 and shared 2, the first begins "3 of them will be removed" and the second "2 were
    // shared with you".
    if (counts.own > 0)
        return QStringLiteral("%1 of them will be removed from your Pod.").arg(counts.own) + inside + QStringLiteral(" This cannot be undone.\n\n")
            + (counts.shared == 1 ? QStringLiteral("One was") : QStringLiteral("%1 were").arg(counts.shared))
            + QStringLiteral(" shared with you by someone else, and will no longer be shared with you instead. The owner keeps the original.");
    // Only shared items are left, so this agrees with the singular or plural already chosen for
    // subject. Each varying word below depends on it; a change of wording has to read correctly in
    // both forms.
    const bool single = counts.shared == 1;
    return subject + u' ' + (single ? QStringLiteral("was") : QStringLiteral("were")) + QStringLiteral(" shared with you. ")
        + (single ? QStringLiteral("It") : QStringLiteral("They"))
        + QStringLiteral(" will no longer be shared with you, and will be removed from your Library, your favourites and your albums. The owner "
                         "keeps the original")
        + (single ? QString() : QStringLiteral("s")) + QStringLiteral(" and can share ") + (single ? QStringLiteral("it") : QStringLiteral("them"))
        + QStringLiteral(" with you again.");
}

} // namespace MediaToolbarTexts
