/*
 * Holds the app's interface texts as one ordered list of key, English and French triples, and
 * derives from it a lookup map by language code and key. Each accessor builds its value once, on
 * its first call, into a function-local static and returns a const reference that lives until the
 * program ends. translationTable() reads translationEntries(), so the list is the single source: a
 * key added there reaches both languages of the map. Texts keep their "{name}"-style placeholders
 * verbatim; no substitution happens here.
 */
#include "app/providers/translation_table.h"

using namespace Qt::StringLiterals;

// Both languages hold the same keys in the same order.
const QList<TranslationEntry>& translationEntries() {
    // A function-local static is initialised exactly once, on the first call, and C++ makes that
    // initialisation thread-safe, so concurrent first callers all see the finished list. Each
    // brace triple fills TranslationEntry in member order: key, then en, then fr; swapping the
    // last two would put French under "en" without any error. The _s suffix from
    // Qt::StringLiterals builds each QString from a UTF-16 literal. The list itself does not check
    // keys for uniqueness; the map built below keeps only the last text for a repeated key.
    static const QList<TranslationEntry> entries = {
        {u"settings"_s, u"Settings"_s, u"Paramètres"_s},
        {u"language"_s, u"Language"_s, u"Langue"_s},
        {u"clear_cache"_s, u"Clear Poster Cache"_s, u"Vider le cache"_s},
        {u"support"_s, u"Customer Support"_s, u"Support Client"_s},
        {u"support_email_copied"_s, u"Support email copied:"_s, u"E-mail du support copié :"_s},
        {u"success_cache"_s, u"Cache cleared successfully!"_s, u"Cache vidé avec succès !"_s},
        {u"welcome"_s, u"Welcome"_s, u"Bienvenue"_s},
        {u"live_tv"_s, u"Live TV"_s, u"En Direct"_s},
        {u"movies"_s, u"Movies"_s, u"Films"_s},
        {u"series"_s, u"Series"_s, u"Séries"_s},
        {u"history"_s, u"History"_s, u"Historique"_s},
        {u"created_on"_s, u"Created on:"_s, u"Créé le :"_s},
        {u"expires_on"_s, u"Expires on:"_s, u"Expire le :"_s},
        {u"active_connections"_s, u"Active connections:"_s, u"Connexions actives :"_s},
        {u"sign_out"_s, u"SIGN OUT"_s, u"DÉCONNEXION"_s},
        {u"active_status"_s, u"ACTIVE"_s, u"ACTIF"_s},
        {u"recently_watched"_s, u"Recently Watched"_s, u"Récemment Regardé"_s},
        {u"no_history"_s, u"No recently watched items."_s, u"Aucun élément regardé récemment."_s},
        {u"no_results"_s, u"No results found."_s, u"Aucun résultat trouvé."_s},
        {u"search"_s, u"Search"_s, u"Rechercher"_s},
        {u"search_categories"_s, u"Search..."_s, u"Rechercher..."_s},
        {u"favorites"_s, u"Favorites"_s, u"Favoris"_s},
        {u"recents"_s, u"Recents"_s, u"Récents"_s},
        {u"no_recents"_s, u"No recently watched items yet"_s, u"Aucun élément regardé récemment"_s},
        {u"all_channels"_s, u"All Channels"_s, u"Toutes les chaînes"_s},
        {u"all_movies"_s, u"All Movies"_s, u"Tous les films"_s},
        {u"all_series"_s, u"All Series"_s, u"Toutes les séries"_s},
        {u"password"_s, u"Password"_s, u"Mot de passe"_s},
        {u"expires_on_dialog"_s, u"Expires on"_s, u"Expire le"_s},
        {u"no_favorites_full"_s, u"No favorites yet. Tap the heart icon on any channel to add it here."_s, u"Aucun favori pour le moment. Appuyez sur l'icône en forme de cœur sur n'importe quelle chaîne pour l'ajouter ici."_s},
        {u"no_favorites_movies"_s, u"No favorite movies yet. Tap the heart icon on any movie to add it here."_s, u"Aucun film favori pour le moment. Appuyez sur l'icône en forme de cœur sur un film pour l'ajouter ici."_s},
        {u"no_favorites_series"_s, u"No favorite series yet. Tap the heart icon on any series to add it here."_s, u"Aucune série favorite pour le moment. Appuyez sur l'icône en forme de cœur sur une série pour l'ajouter ici."_s},
        {u"clear_history"_s, u"clear History"_s, u"Effacer l'historique"_s},
        {u"confirm_delete_history"_s, u"Are you sure you want to delete all recently watched items ? This cannot be undone"_s, u"Êtes-vous sûr de vouloir supprimer tous les éléments récemment visionnés ? Cette action est irréversible."_s},
        {u"back_to_dashboard"_s, u"Back to Dashboard"_s, u"Retour au tableau de bord"_s},
        {u"saved_playlists"_s, u"SAVED PLAYLISTS"_s, u"PLAYLISTS ENREGISTRÉES"_s},
        {u"saved_playlists_btn"_s, u"Saved Playlists"_s, u"Playlists enregistrées"_s},
        {u"saved_playlists_subtitle"_s, u"Select a playlist to switch, reload, or manage"_s, u"Sélectionnez une playlist pour changer, recharger ou gérer"_s},
        {u"add_new_playlist"_s, u"+ Add New Playlist"_s, u"+ Ajouter une playlist"_s},
        {u"refresh_playlists"_s, u"Refresh Playlists"_s, u"Actualiser les playlists"_s},
        {u"remote_playlists_synced_count"_s, u"{count} new playlist(s) synced from portal!"_s, u"{count} nouvelle(s) playlist(s) synchronisée(s) depuis le portail !"_s},
        {u"remote_playlists_up_to_date"_s, u"Playlists are up to date"_s, u"Les playlists sont à jour"_s},
        {u"open"_s, u"Open"_s, u"Ouvrir"_s},
        {u"switch_action"_s, u"Switch"_s, u"Ouvrir"_s},
        {u"synced"_s, u"Synced"_s, u"Synchronisé"_s},
        {u"updated_just_now"_s, u"Updated just now"_s, u"Mis à jour à l'instant"_s},
        {u"updated_m_ago"_s, u"Updated {m}m ago"_s, u"Mis à jour il y a {m}m"_s},
        {u"updated_h_ago"_s, u"Updated {h}h ago"_s, u"Mis à jour il y a {h}h"_s},
        {u"updated_on_date"_s, u"Updated {date}"_s, u"Mis à jour le {date}"_s},
        {u"disclaimer_text"_s, u"Disclaimer: This application is a media player only and does not include or provide any media content, playlists, or streams."_s, u"Avertissement : Cette application est uniquement un lecteur multimédia et n'inclut ni ne fournit aucun contenu multimédia, playlist ou flux."_s},
        {u"add_another_playlist_subtitle"_s, u"Add another playlist to your collection"_s, u"Ajoutez une autre playlist à votre collection"_s},
        {u"choose_add_playlist_subtitle"_s, u"Choose how you want to add your playlist"_s, u"Choisissez comment ajouter votre playlist"_s},
        {u"xtream_codes_api"_s, u"Xtream Codes API"_s, u"API Xtream Codes"_s},
        {u"xtream_codes_subtitle"_s, u"Server URL, Username & Password"_s, u"URL du serveur, nom d'utilisateur et mot de passe"_s},
        {u"m3u_playlist_url"_s, u"M3U Playlist URL"_s, u"URL de playlist M3U"_s},
        {u"m3u_playlist_subtitle"_s, u"Direct remote .m3u or .m3u8 link"_s, u"Lien distant direct .m3u ou .m3u8"_s},
        {u"load_local_file"_s, u"Load Local File"_s, u"Charger un fichier local"_s},
        {u"load_local_file_subtitle"_s, u"Import playlist file from storage"_s, u"Importer un fichier de playlist depuis le stockage"_s},
        {u"local_m3u_file"_s, u"Local M3U File"_s, u"Fichier M3U local"_s},
        {u"m3u_url_label"_s, u"M3U URL"_s, u"URL M3U"_s},
        {u"delete_playlist_title"_s, u"Delete Playlist"_s, u"Supprimer la playlist"_s},
        {u"delete_playlist_confirm"_s, u"Are you sure you want to delete \"{name}\"? Its saved favorites and watch history will also be removed."_s, u"Êtes-vous sûr de vouloir supprimer « {name} » ? Ses favoris enregistrés et son historique de visionnage seront également supprimés."_s},
        {u"cancel"_s, u"Cancel"_s, u"Annuler"_s},
        {u"delete"_s, u"Delete"_s, u"Supprimer"_s},
        {u"import_local_m3u_title"_s, u"Import Local M3U File"_s, u"Importer un fichier M3U local"_s},
        {u"playlist_name_label"_s, u"Playlist Name"_s, u"Nom de la playlist"_s},
        {u"no_file_selected"_s, u"No file selected"_s, u"Aucun fichier sélectionné"_s},
        {u"browse"_s, u"Browse"_s, u"Parcourir"_s},
        {u"save_and_load"_s, u"Save & Load"_s, u"Enregistrer et charger"_s},
        {u"select_local_m3u_error"_s, u"Please select a local .m3u / .m3u8 file first."_s, u"Veuillez d'abord sélectionner un fichier .m3u / .m3u8 local."_s},
        {u"failed_pick_file"_s, u"Failed to pick file"_s, u"Échec de la sélection du fichier"_s},
        {u"failed_switch_playlist"_s, u"Failed to switch playlist"_s, u"Échec du changement de playlist"_s},
        {u"playlist_synced_series_kept"_s, u"Playlist synced, but the series list could not be refreshed: the previous series were kept."_s, u"Playlist synchronisée, mais la liste des séries n'a pas pu être actualisée : les séries précédentes ont été conservées."_s},
        {u"playlist_refreshed_success"_s, u"Playlist \"{name}\" refreshed successfully!"_s, u"Playlist « {name} » actualisée avec succès !"_s},
        {u"failed_refresh_playlist"_s, u"Failed to refresh playlist"_s, u"Échec de l'actualisation de la playlist"_s},
        {u"deleted_playlist"_s, u"Deleted \"{name}\""_s, u"« {name} » supprimée"_s},
        {u"error_deleting_playlist"_s, u"Error deleting playlist"_s, u"Erreur lors de la suppression de la playlist"_s},
        {u"back"_s, u"Back"_s, u"Retour"_s},
        {u"enter_xtream_details"_s, u"Enter your Xtream Codes API details"_s, u"Entrez vos identifiants API Xtream Codes"_s},
        {u"enter_m3u_url_details"_s, u"Enter your M3U Playlist URL"_s, u"Entrez l'URL de votre playlist M3U"_s},
        {u"username_label"_s, u"Username"_s, u"Nom d'utilisateur"_s},
        {u"server_url_label"_s, u"Server URL (http://...)"_s, u"URL du serveur (http://...)"_s},
        {u"playlist_url_label"_s, u"Playlist URL (http://...)"_s, u"URL de la playlist (http://...)"_s},
        {u"required_field"_s, u"Required"_s, u"Requis"_s},
        {u"save_and_connect"_s, u"Save & Connect"_s, u"Enregistrer et connecter"_s},
        {u"invalid_credentials_error"_s, u"Invalid username, password, or URL"_s, u"Nom d'utilisateur, mot de passe ou URL invalide"_s},
        {u"settings_unreadable"_s, u"Your settings could not be read, so they start empty. The unreadable file was kept as {path}"_s, u"Vos paramètres n'ont pas pu être lus : ils repartent de zéro. Le fichier illisible a été conservé sous {path}"_s},
        {u"settings_unreadable_not_saved"_s, u"Your settings could not be read and will not be saved until the unreadable file is moved away: {path}"_s, u"Vos paramètres n'ont pas pu être lus et ne seront pas enregistrés tant que le fichier illisible n'est pas déplacé : {path}"_s},
        {u"url_http_error"_s, u"URL must start with http:// or https://"_s, u"L'URL doit commencer par http:// ou https://"_s},
    };
    // Callers iterate this list in the written order, which the hashes below do not keep, so
    // anything that needs that order must use this list rather than translationTable().
    return entries;
}

// Lookup shape: translationTable()["fr"]["movies"] is "Films", taken from the entry {movies,
// Movies, Films}. With QHash::value(), an unknown language code yields an empty inner hash and an
// unknown key an empty QString, so a caller that needs a fallback text must supply it itself.
const QHash<QString, QHash<QString, QString>>& translationTable() {
    // An immediately invoked lambda lets the static be const while still being filled by a loop;
    // it runs once, on the first call, under the same thread-safe static initialisation as the
    // list, and its return value initialises the static.
    static const QHash<QString, QHash<QString, QString>> table = [] {
        // One inner map per language; each starts empty and gets exactly one insert per entry of
        // the list.
        QHash<QString, QString> en;
        QHash<QString, QString> fr;
        // Walks the ordered list once, and each entry writes its key into both maps, which is why
        // the two languages always hold the same key set. An entry with an empty fr text still
        // creates the key, mapping it to an empty string.
        for (const TranslationEntry& entry : translationEntries()) {
            // QHash::insert replaces an existing value, so for a key written twice the later entry
            // wins in both languages; the list order decides which text a duplicated key shows.
            en.insert(entry.key, entry.en);
            fr.insert(entry.key, entry.fr);
        }
        // "en" and "fr" are the only language codes the table answers; a third language needs a
        // new TranslationEntry member, a new inner map above and a new pair here. QHash is
        // implicitly shared, so wrapping the inner maps does not duplicate their data.
        return QHash<QString, QHash<QString, QString>>{{u"en"_s, en}, {u"fr"_s, fr}};
    }();
    // The map is never modified after construction, and the reference stays valid for the whole
    // program, so callers may keep it.
    return table;
}
