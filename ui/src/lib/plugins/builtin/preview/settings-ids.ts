// The built-in preview plug-ins that keep settings, named apart from their code: their settings
// are read while that code loads.
export const STEAM_PLUGIN_ID = 'quorex.steam-game';
export const GIT_PLUGIN_ID = 'quorex.git-folder';
export const VIDEO_PLUGIN_ID = 'quorex.video';

export const PREVIEW_PLUGINS_WITH_SETTINGS: readonly string[] = [STEAM_PLUGIN_ID, GIT_PLUGIN_ID, VIDEO_PLUGIN_ID];
