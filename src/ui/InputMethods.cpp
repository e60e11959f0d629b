/*
 * Reads the input methods the desktop offers from fcitx5 or IBus and switches the focused field to
 * a chosen one. runningFramework decides which framework is asked by checking which one owns its
 * name on the session bus. fcitx5 is asked through blocking Controller calls, and IBus through the
 * ibus command, whose text output is parsed. SelectInputMethod turns a choice into a key once per
 * process and keeps it in a static cache. SelectInputMethodOnFocus calls it with timers when a
 * text field takes the focus. InputMethodBox shows the list and fills it again each time it opens.
 */
#include "ui/InputMethods.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTimer>

namespace vx {

namespace {

const QString kFcitxService = QStringLiteral("org.fcitx.Fcitx5");
const QString kFcitxPath = QStringLiteral("/controller");
const QString kFcitxInterface = QStringLiteral("org.fcitx.Fcitx.Controller1");
const QString kIBusService = QStringLiteral("org.freedesktop.IBus");
constexpr int kBusTimeoutMs = 1500;

// Only builds the message; each caller picks blocking or async sending and its own timeout.
QDBusMessage fcitxCall(const QString& method, const QVariantList& args = {}) {
    QDBusMessage m = QDBusMessage::createMethodCall(kFcitxService, kFcitxPath, kFcitxInterface, method);
    m.setArguments(args);
    return m;
}

// Which framework owns its name on the bus right now. Asking for the name does not start a
// framework that is only installed.
InputMethodList::Framework runningFramework(QString* reason) {
    // A bus without an interface cannot answer name queries, so it counts the same as no bus.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) {
        *reason = QStringLiteral("没有桌面会话总线（DBus），不能读取和切换输入法；输入法由桌面自行切换。");
        return InputMethodList::Framework::None;
    }
    // fcitx5 is checked first, so when both names are registered fcitx5 is the one used.
    if (bus.interface()->isServiceRegistered(kFcitxService))
        return InputMethodList::Framework::Fcitx5;
    if (bus.interface()->isServiceRegistered(kIBusService))
        return InputMethodList::Framework::IBus;
    *reason =
        QStringLiteral("桌面上没有运行fcitx5或IBus输入法框架，不能读取和切换输入法；输入法由桌面自行切换。");
    return InputMethodList::Framework::None;
}

// The methods of the user's current group, named as fcitx5 shows them.
QList<InputMethod> fcitxMethods(QString* reason) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusMessage group =
        bus.call(fcitxCall(QStringLiteral("CurrentInputMethodGroup")), QDBus::Block, kBusTimeoutMs);
    // When CurrentInputMethodGroup fails, info is that failed reply, so its error message reaches
    // the reason below without a second call.
    const QDBusMessage info = group.type() == QDBusMessage::ReplyMessage && !group.arguments().isEmpty()
                                  ? bus.call(fcitxCall(QStringLiteral("InputMethodGroupInfo"),
                                                       {group.arguments().at(0).toString()}),
                                             QDBus::Block, kBusTimeoutMs)
                                  : group;
    // The group info reply needs a second argument: the array of (key, layout) items read below.
    if (info.type() != QDBusMessage::ReplyMessage || info.arguments().size() < 2) {
        *reason = QStringLiteral("fcitx5没有应答：%1").arg(info.errorMessage());
        return {};
    }
    // names maps each key to its shown name; it stays empty when AvailableInputMethods fails, and
    // then the keys themselves are shown.
    QHash<QString, QString> names;
    const QDBusMessage all =
        bus.call(fcitxCall(QStringLiteral("AvailableInputMethods")), QDBus::Block, kBusTimeoutMs);
    if (all.type() == QDBusMessage::ReplyMessage && !all.arguments().isEmpty()) {
        const QDBusArgument a = all.arguments().at(0).value<QDBusArgument>();
        a.beginArray();
        while (!a.atEnd()) {
            QString key, name, nativeName, icon, label, language;
            bool configurable = false;
            a.beginStructure();
            // The fields are read in the reply's order, six strings then a bool; all seven must be
            // extracted to move on to the next structure.
            a >> key >> name >> nativeName >> icon >> label >> language >> configurable;
            a.endStructure();
            // The native name wins when it is not empty.
            names.insert(key, nativeName.isEmpty() ? name : nativeName);
        }
        a.endArray();
    }
    QList<InputMethod> out;
    const QDBusArgument items = info.arguments().at(1).value<QDBusArgument>();
    items.beginArray();
    while (!items.atEnd()) {
        QString key, layout;
        items.beginStructure();
        items >> key >> layout;
        items.endStructure();
        // A key missing from AvailableInputMethods is shown under its own key.
        out.append({key, names.value(key, key)});
    }
    items.endArray();
    return out;
}

// Returns the command's stdout, or an empty string with reason set on failure; a run that prints
// nothing also returns empty, but leaves reason untouched.
QString runIBus(const QStringList& args, QString* reason) {
    QProcess p;
    p.start(QStringLiteral("ibus"), args);
    if (!p.waitForStarted(kBusTimeoutMs)) {
        *reason = QStringLiteral("IBus在运行，但找不到ibus命令，不能读取输入法。");
        return {};
    }
    // A crash counts as failure as well as a timeout; the process is killed and waited for so it
    // is not left running.
    if (!p.waitForFinished(3000) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        p.waitForFinished(1000);
        *reason = QStringLiteral("IBus没有应答，不能读取输入法。");
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The engines the user keeps (preload-engines), or every installed one when none is kept.
QList<InputMethod> ibusMethods(QString* reason) {
    const QString listing = runIBus({QStringLiteral("list-engine")}, reason);
    if (listing.isEmpty())
        return {};
    QList<InputMethod> all;
    // Matches indented lines of the form key - name, for example "  abc - Some Name" gives key abc
    // and name Some Name; unindented heading lines are skipped.
    static const QRegularExpression line(QStringLiteral("^\\s+(\\S+) - (.+)$"));
    for (const QString& l : listing.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(l);
        if (m.hasMatch())
            all.append({m.captured(1), m.captured(2).trimmed()});
    }
    // Errors while reading the config are ignored; without a readable preload list every listed
    // engine is offered.
    QString ignored;
    const QString config = runIBus({QStringLiteral("read-config")}, &ignored);
    static const QRegularExpression preload(
        QStringLiteral("preload-engines:\\s*(?:@as\\s*)?\\[([^\\]]*)\\]"));
    const QRegularExpressionMatch m = preload.match(config);
    if (!m.hasMatch() || m.captured(1).trimmed().isEmpty())
        return all;
    QList<InputMethod> kept;
    static const QRegularExpression quoted(QStringLiteral("'([^']*)'"));
    // The kept engines are returned in config order; an engine absent from the listing is shown
    // under its key.
    for (auto it = quoted.globalMatch(m.captured(1)); it.hasNext();) {
        const QString key = it.next().captured(1);
        QString name = key;
        for (const InputMethod& im : all)
            if (im.key == key)
                name = im.name;
        kept.append({key, name});
    }
    return kept;
}

// The key for a stored choice: stored choices are keys, a typed one may be a shown name.
QString keyFor(const QString& choice, const InputMethodList& list) {
    for (const InputMethod& im : list.methods)
        if (im.key == choice)
            return im.key;
    for (const InputMethod& im : list.methods)
        if (im.name.compare(choice, Qt::CaseInsensitive) == 0)
            return im.key;
    return choice;
}

} // namespace

// reason is filled by whichever step failed; the generic text is only used when the list is empty
// and nothing else gave a reason.
InputMethodList ListInputMethods() {
    InputMethodList list;
    list.framework = runningFramework(&list.unavailable);
    if (list.framework == InputMethodList::Framework::Fcitx5)
        list.methods = fcitxMethods(&list.unavailable);
    else if (list.framework == InputMethodList::Framework::IBus)
        list.methods = ibusMethods(&list.unavailable);
    if (list.methods.isEmpty() && list.unavailable.isEmpty())
        list.unavailable = QStringLiteral("输入法框架没有列出任何输入法。");
    return list;
}

void SelectInputMethod(const QString& choice) {
    const QString wanted = choice.trimmed();
    if (wanted.isEmpty())
        return;
    // Names are read once per session; a framework started later is still switched by key.
    static QHash<QString, QString> keys;
    QString key = keys.value(wanted);
    QString reason;
    const InputMethodList::Framework framework = runningFramework(&reason);
    // With no framework the function returns before the lookup, so nothing is cached.
    if (framework == InputMethodList::Framework::None)
        return;
    if (key.isEmpty()) {
        // ListInputMethods asks the bus again and blocks for up to the bus timeout per call.
        key = keyFor(wanted, ListInputMethods());
        keys.insert(wanted, key);
    }
    // Neither branch waits: fcitx5 gets an async call with no reply handling, and ibus engine runs
    // as a detached process.
    if (framework == InputMethodList::Framework::Fcitx5)
        QDBusConnection::sessionBus().asyncCall(fcitxCall(QStringLiteral("SetCurrentIM"), {key}));
    else
        QProcess::startDetached(QStringLiteral("ibus"), {QStringLiteral("engine"), key});
}

void SelectInputMethodOnFocus(QWidget* root, std::function<QString()> choice) {
    // root is the connection's context, so the handler goes away when root is destroyed.
    QObject::connect(qApp, &QApplication::focusChanged, root, [root, choice](QWidget*, QWidget* now) {
        if (!now || !root->isAncestorOf(now))
            return;
        if (!qobject_cast<QLineEdit*>(now) && !qobject_cast<QPlainTextEdit*>(now) &&
            !qobject_cast<QTextEdit*>(now))
            return;
        // The framework learns of the new focus through the platform's input context, and of a
        // new window's context only once it has made it: switching after that keeps the change
        // on this field instead of the one that had the focus. Switching twice does no harm.
        QPointer<QWidget> field(now);
        // choice() is read once, when the focus arrives, and that value is captured by both
        // timers.
        const QString wanted = choice();
        if (wanted.trimmed().isEmpty())
            return;
        // At 50 and 400 ms; the QPointer and hasFocus check skip a field that was deleted or lost
        // the focus meanwhile.
        for (const int delay : {50, 400})
            QTimer::singleShot(delay, root, [field, wanted] {
                if (field && field->hasFocus())
                    SelectInputMethod(wanted);
            });
    });
}

InputMethodBox::InputMethodBox(QWidget* parent) : QComboBox(parent) {
    // With NoInsert, typed text stays in the edit line and never becomes an item.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    refill();
}

QString InputMethodBox::choice() const {
    const QString text = currentText().trimmed();
    // findText matches exactly and case-sensitively against shown names; a typed name equal to an
    // item returns that item's key, while anything else is returned as typed.
    const int i = findText(text);
    return i >= 0 ? itemData(i).toString() : text;
}

void InputMethodBox::setChoice(const QString& choice) {
    // Matches stored keys, not shown names; an unknown key is shown as edit text.
    const int i = findData(choice.trimmed());
    if (i >= 0)
        setCurrentIndex(i);
    else
        setEditText(choice.trimmed());
}

void InputMethodBox::refill() {
    // Taken before clear(), which empties the current text.
    const QString kept = choice();
    const InputMethodList list = ListInputMethods();
    clear();
    for (const InputMethod& im : list.methods)
        addItem(im.name, im.key);
    const bool usable = !list.methods.isEmpty();
    setEnabled(usable);
    setToolTip(usable ? QString() : list.unavailable);
    // A choice still offered stays; otherwise the first method offered is proposed.
    if (!kept.isEmpty() && (findData(kept) >= 0 || !usable))
        setChoice(kept);
    else if (usable)
        setCurrentIndex(0);
    else
        setEditText(kept);
}

void InputMethodBox::showPopup() {
    // Blocking bus calls run before the popup opens, so the list is current but opening can wait
    // up to the bus timeouts.
    refill();
    QComboBox::showPopup();
}

} // namespace vx
