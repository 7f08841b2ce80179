// The git plug-in's one setting: owner avatars are a request to a third party, so they are off until asked for.
import type { PluginSettingsSchema } from '$lib/plugins/types';
import { GIT_PLUGIN_ID } from '../settings-ids';

export { GIT_PLUGIN_ID };
export const SHOW_AVATARS_KEY = 'showOwnerAvatars';

export const GIT_SETTINGS: PluginSettingsSchema = {
	title: 'Git repository preview',
	fields: [
		{
			key: SHOW_AVATARS_KEY,
			type: 'boolean',
			label: 'Show owner avatars',
			description: "Loads the repository owner's avatar from the code-hosting service.",
			default: false
		}
	]
};
