#include "links/modTellAFriend.h"

#include "common/Text.h"
#include "config/Configuration.h"
#include "links/Links.h"
#include "platform/Platform.h"

#include <QUrl>

namespace links::modTellAFriend {

QString ReferrerName;
QString ReferrerEmail;
QString ReferralMessage;
QString FriendName;
QString FriendEmail;

namespace {

bool missing(const QString& value, const QString& placeholder)
{
    const QString trimmed = common::TrimBlanks(value);
    return trimmed.isEmpty() || trimmed == placeholder;
}

QString encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

QString ReferralRequestAddress()
{
    const auto& c = config::current();
    return QString::fromStdString(c.ReferAFriendAddress) + QStringLiteral("?") + QStringLiteral("taf1=") +
           encoded(ReferrerName) + QStringLiteral("&taf2=") + encoded(ReferrerEmail) +
           QStringLiteral("&taf3=") + encoded(ReferralMessage) + QStringLiteral("&taf4=") +
           encoded(FriendName) + QStringLiteral("&taf5=") + encoded(FriendEmail) + QStringLiteral("&taf6=") +
           encoded(QString::fromStdString(c.ProductPageAddress));
}

void SubmitReferral(QWidget* parent)
{
    struct Check {
        const QString& value;
        const char* placeholder;
        const char* message;
    };
    const Check checks[] = {
        {ReferrerName, "Your Name", "Please Enter Your Name"},
        {ReferrerEmail, "Your Email Address", "Please Enter Your Email"},
        {ReferralMessage, "Your Message", "Please Enter Your Message"},
        {FriendName, "Friend's Name", "Please Enter Your Friend's Name"},
        {FriendEmail, "Friend's Email Address", "Please Enter Your Friend's Email"},
    };
    for (const Check& check : checks) {
        if (missing(check.value, QString::fromLatin1(check.placeholder))) {
            platform::services().messageBox->show(parent, QString::fromLatin1(check.message),
                                                  platform::MessageBox::Icon::Critical);
            return;
        }
    }
    OpenWebAddress(ReferralRequestAddress());
}

} // namespace links::modTellAFriend
