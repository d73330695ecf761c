#pragma once

#include <QString>

class QWidget;

namespace links::modTellAFriend {

// The refer-a-friend values, written by the closing screen's submit button and read by
// SubmitReferral; they keep their last values until the next submission.
extern QString ReferrerName;
extern QString ReferrerEmail;
extern QString ReferralMessage;
extern QString FriendName;
extern QString FriendEmail;

// Checks the five values in order, each against its placeholder, and shows the first failure
// (critical icon, over parent). When all pass, opens the request address.
void SubmitReferral(QWidget* parent = nullptr);

// ReferAFriendAddress with the query taf1 to taf6. Every value is percent-encoded, so no value
// can add to or change the query's keys.
QString ReferralRequestAddress();

} // namespace links::modTellAFriend
