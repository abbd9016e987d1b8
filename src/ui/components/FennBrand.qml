import QtQuick
import ZeduZizuz

// The lockup: the logo at 34 × 34, then the wordmark in the brand's second title.
Row {
    spacing: 8

    BrandLogo {
        width: 34
        height: 34
        anchors.verticalCenter: parent.verticalCenter
    }
    FennBrandText {
        font: FennTheme.fennTitle2
        anchors.verticalCenter: parent.verticalCenter
    }
}
