/*
 * Registers with QML, through QML_FOREIGN, types declared in other headers, so QML code can name
 * them, use their properties and receive them from C++. The named, uncreatable entries can be held
 * and called, but a QML document that tries to create one fails with the given message; the value
 * types are handled as values under lower-case names; the anonymous base is known without a name;
 * and the playback host is the only named entry here without QML_UNCREATABLE.
 */
#pragma once

// One registration table: each struct below tells QML about one type that lives outside the QML module
// (a store, a list model, a value). They are shims, not types of their own, so they share this file.

#include "account/AccountStore.h"
#include "account/CloudSyncStore.h"
#include "account/FennSession.h"
#include "account/PreferredArtist.h"
#include "account/PreferredArtistListModel.h"
#include "catalog/CatalogSearch.h"
#include "catalog/LyricsReader.h"
#include "catalog/MusicLibrary.h"
#include "catalog/Track.h"
#include "catalog/TrackListModel.h"
#include "library/DownloadStore.h"
#include "library/FennPlaylist.h"
#include "library/HistoryStore.h"
#include "library/PlaylistListModel.h"
#include "library/PlaylistStore.h"
#include "platform/FileChooserPortal.h"
#include "platform/KeyedListModelBase.h"
#include "platform/Settings.h"
#include "playback/MusicPlayer.h"
#include "playback/YouTubePlaybackController.h"
#include "recognition/MusicRecognitionStore.h"
#include "session/AccountOverlay.h"
#include "session/FavoriteToggle.h"
#include "session/RootTasks.h"
#include "session/ShuffleController.h"
#include "session/UpdatePrompt.h"
#include "together/TogetherParticipant.h"
#include "together/TogetherParticipantListModel.h"
#include "together/TogetherRoomSettings.h"
#include "together/TogetherRoomState.h"
#include "together/VedozAzozuverStore.h"
#include "ui/YouTubePlaybackHost.h"
#include "updater/UpdateStore.h"

#include <QtQml/qqml.h>

// Stores, services and list models that the application creates; QML only reads and calls them.

// Read for its kind.
struct AccountOverlayForeign
{
    // Q_GADGET gives the otherwise empty struct the meta-object data the QML registration macros
    // read; it holds no data of its own.
    Q_GADGET
    QML_FOREIGN(AccountOverlay)
    QML_NAMED_ELEMENT(AccountOverlay)
    QML_UNCREATABLE("Created by the application")
};

// The QML name comes from QML_NAMED_ELEMENT, here the same as the C++ name; the struct's own name
// is never used in QML.
struct AccountStoreForeign
{
    Q_GADGET
    QML_FOREIGN(AccountStore)
    QML_NAMED_ELEMENT(AccountStore)
    QML_UNCREATABLE("Created by the application")
};

struct CloudSyncStoreForeign
{
    Q_GADGET
    QML_FOREIGN(CloudSyncStore)
    QML_NAMED_ELEMENT(CloudSyncStore)
    QML_UNCREATABLE("Created by the application")
};

struct DownloadStoreForeign
{
    Q_GADGET
    QML_FOREIGN(DownloadStore)
    QML_NAMED_ELEMENT(DownloadStore)
    QML_UNCREATABLE("Created by the application")
};

struct FavoriteToggleForeign
{
    Q_GADGET
    QML_FOREIGN(FavoriteToggle)
    QML_NAMED_ELEMENT(FavoriteToggle)
    QML_UNCREATABLE("Created by the application")
};

// Handed to the view-models.
struct FileChooserPortalForeign
{
    Q_GADGET
    QML_FOREIGN(FileChooserPortal)
    QML_NAMED_ELEMENT(FileChooserPortal)
    QML_UNCREATABLE("Created by the application")
};

// QML_UNCREATABLE still lets the type serve as a property or parameter type in QML; only
// instantiating it is refused.
struct HistoryStoreForeign
{
    Q_GADGET
    QML_FOREIGN(HistoryStore)
    QML_NAMED_ELEMENT(HistoryStore)
    QML_UNCREATABLE("Created by the application")
};

struct MusicLibraryForeign
{
    Q_GADGET
    QML_FOREIGN(MusicLibrary)
    QML_NAMED_ELEMENT(MusicLibrary)
    QML_UNCREATABLE("Created by the application")
};

struct MusicPlayerForeign
{
    Q_GADGET
    QML_FOREIGN(MusicPlayer)
    QML_NAMED_ELEMENT(MusicPlayer)
    QML_UNCREATABLE("Created by the application")
};

// One per presentation of its screen.
struct MusicRecognitionStoreForeign
{
    Q_GADGET
    QML_FOREIGN(MusicRecognitionStore)
    QML_NAMED_ELEMENT(MusicRecognitionStore)
    QML_UNCREATABLE("Created by the application")
};

// List models are registered like the stores: QML receives them ready-made and cannot build one
// itself.
struct PlaylistListModelForeign
{
    Q_GADGET
    QML_FOREIGN(PlaylistListModel)
    QML_NAMED_ELEMENT(PlaylistListModel)
    QML_UNCREATABLE("Created by the application")
};

struct PlaylistStoreForeign
{
    Q_GADGET
    QML_FOREIGN(PlaylistStore)
    QML_NAMED_ELEMENT(PlaylistStore)
    QML_UNCREATABLE("Created by the application")
};

struct PreferredArtistListModelForeign
{
    Q_GADGET
    QML_FOREIGN(PreferredArtistListModel)
    QML_NAMED_ELEMENT(PreferredArtistListModel)
    QML_UNCREATABLE("Created by the application")
};

struct RootTasksForeign
{
    Q_GADGET
    QML_FOREIGN(RootTasks)
    QML_NAMED_ELEMENT(RootTasks)
    QML_UNCREATABLE("Created by the application")
};

struct SettingsForeign
{
    Q_GADGET
    QML_FOREIGN(Settings)
    QML_NAMED_ELEMENT(Settings)
    QML_UNCREATABLE("Created by the application")
};

struct ShuffleControllerForeign
{
    Q_GADGET
    QML_FOREIGN(ShuffleController)
    QML_NAMED_ELEMENT(ShuffleController)
    QML_UNCREATABLE("Created by the application")
};

struct TogetherParticipantListModelForeign
{
    Q_GADGET
    QML_FOREIGN(TogetherParticipantListModel)
    QML_NAMED_ELEMENT(TogetherParticipantListModel)
    QML_UNCREATABLE("Created by the application")
};

struct TrackListModelForeign
{
    Q_GADGET
    QML_FOREIGN(TrackListModel)
    QML_NAMED_ELEMENT(TrackListModel)
    QML_UNCREATABLE("Created by the application")
};

struct UpdateStoreForeign
{
    Q_GADGET
    QML_FOREIGN(UpdateStore)
    QML_NAMED_ELEMENT(UpdateStore)
    QML_UNCREATABLE("Created by the application")
};

struct VedozAzozuverStoreForeign
{
    Q_GADGET
    QML_FOREIGN(VedozAzozuverStore)
    QML_NAMED_ELEMENT(VedozAzozuverStore)
    QML_UNCREATABLE("Created by the application")
};

struct YouTubePlaybackControllerForeign
{
    Q_GADGET
    QML_FOREIGN(YouTubePlaybackController)
    QML_NAMED_ELEMENT(YouTubePlaybackController)
    QML_UNCREATABLE("Created by the application")
};

// Values read from the stores.

struct FennPlaylistForeign
{
    // Value type names must start with a lower-case letter, hence fennPlaylist beside the
    // capitalised C++ name.
    Q_GADGET
    QML_FOREIGN(FennPlaylist)
    QML_VALUE_TYPE(fennPlaylist)
};

struct FennSessionForeign
{
    Q_GADGET
    QML_FOREIGN(FennSession)
    QML_VALUE_TYPE(fennSession)
};

struct PreferredArtistForeign
{
    Q_GADGET
    QML_FOREIGN(PreferredArtist)
    QML_VALUE_TYPE(preferredArtist)
};

struct TogetherParticipantForeign
{
    Q_GADGET
    QML_FOREIGN(TogetherParticipant)
    QML_VALUE_TYPE(togetherParticipant)
};

struct TogetherRoomSettingsForeign
{
    Q_GADGET
    QML_FOREIGN(TogetherRoomSettings)
    QML_VALUE_TYPE(togetherRoomSettings)
};

struct TogetherRoomStateForeign
{
    Q_GADGET
    QML_FOREIGN(TogetherRoomState)
    QML_VALUE_TYPE(togetherRoomState)
};

// Track is also what the album model hands out in its track role; registered as a value type, QML
// sees it there as a typed value rather than an opaque one.
struct TrackForeign
{
    Q_GADGET
    QML_FOREIGN(Track)
    QML_VALUE_TYPE(track)
};

// Published by the application, handed to the views' models.
struct CatalogSearchForeign
{
    // The message differs from the others, but registration works the same way.
    Q_GADGET
    QML_FOREIGN(CatalogSearch)
    QML_NAMED_ELEMENT(CatalogSearch)
    QML_UNCREATABLE("Published by the application")
};

struct LyricsReaderForeign
{
    Q_GADGET
    QML_FOREIGN(LyricsReader)
    QML_NAMED_ELEMENT(LyricsReader)
    QML_UNCREATABLE("Created by the application")
};

struct UpdatePromptForeign
{
    Q_GADGET
    QML_FOREIGN(UpdatePrompt)
    QML_NAMED_ELEMENT(UpdatePrompt)
    QML_UNCREATABLE("Created by the application")
};

// The base of the list models, known to QML for its count.
struct KeyedListModelForeign
{
    // QML_ANONYMOUS registers the type without a name: QML can use its properties on objects that
    // derive from it but can neither declare nor create it by name.
    Q_GADGET
    QML_FOREIGN(KeyedListModelBase)
    QML_ANONYMOUS
};

// The hidden web player's place in the window, as the root view builds it.
struct YouTubePlaybackHostForeign
{
    // Lacking QML_UNCREATABLE, this one can be created in a QML document like any element, which
    // needs a constructor QML can call.
    Q_GADGET
    QML_FOREIGN(YouTubePlaybackHost)
    QML_NAMED_ELEMENT(YouTubePlaybackHost)
};
