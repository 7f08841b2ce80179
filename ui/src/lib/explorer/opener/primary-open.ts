// What opening an entry means: navigate into a folder, or open a file with an application,
// the system default, the audio player or a preview, by the user's preference and the providers.
import { factsOf } from '$lib/plugins/file-facts';
import { supportsPageTab } from '$lib/plugins/registries';
import type { FileFacts, PreviewProvider } from '$lib/plugins/types';
import { appPathOf, encodeAppPreference, encodePluginPreference, getExtensionFromFilename, pluginIdOf, type OpenWithPreferenceValue } from './open-with-preference';

export type PrimaryOpenAction =
	| { type: 'navigate' }
	| { type: 'system' }
	| { type: 'app'; appBundlePath: string }
	| { type: 'audio'; providerId: string }
	| { type: 'preview'; providerId: string };

/** The older four-valued action: "app" folded into "system". */
export type DoubleClickAction = 'preview' | 'system' | 'navigate' | 'audio';

/** The audio provider when none matches the file. */
export const DEFAULT_AUDIO_PROVIDER_ID = 'quorex.audio.preview';

const AUDIO_CATEGORIES = new Set(['audio - lossless', 'audio - lossy']);

/** The facts of an entry the decision reads (a `FileEntry` has them all). */
export interface OpenableFile {
	name: string;
	path: string;
	is_dir: boolean;
	is_file: boolean;
	category?: string;
	mimeType?: string;
}

type ProviderForFile = (file: OpenableFile) => PreviewProvider | undefined;

/** A file (not "..") with a path whose category is lossless or lossy audio. */
export function isPlayableAudio(file: OpenableFile): boolean {
	if (file.is_dir || !file.is_file || file.name === '..' || !file.path?.trim()) return false;
	return AUDIO_CATEGORIES.has(factsOf(file as unknown as FileFacts).category);
}

const claimsDoubleClick = (provider: PreviewProvider | undefined): provider is PreviewProvider =>
	provider !== undefined && supportsPageTab(provider) && provider.overridesDoubleClick === true;

export function resolvePrimaryOpenForProvider(file: OpenableFile, provider: PreviewProvider): PrimaryOpenAction {
	if (isPlayableAudio(file)) return { type: 'audio', providerId: provider.id };
	if (supportsPageTab(provider)) return { type: 'preview', providerId: provider.id };
	return { type: 'system' };
}

export function resolvePrimaryOpenAction(
	file: OpenableFile,
	overrides: Readonly<Record<string, OpenWithPreferenceValue>>,
	getProviderForFile: ProviderForFile,
	getProvider: (id: string) => PreviewProvider | undefined,
	getPageTabProviderForFile: ProviderForFile = getProviderForFile
): PrimaryOpenAction {
	if (file.is_dir) return { type: 'navigate' };
	const ext = getExtensionFromFilename(file.name);
	// Own keys only: a name like "a.constructor" must not find Object's members.
	const override = Object.hasOwn(overrides, ext) ? overrides[ext] : undefined;
	if (typeof override === 'string') {
		if (override === 'system') return { type: 'system' };
		const app = appPathOf(override);
		if (app !== null) return { type: 'app', appBundlePath: app };
		const pluginId = pluginIdOf(override);
		const provider = pluginId === null ? undefined : getProvider(pluginId);
		// A provider that is not installed leaves the decision to the steps below.
		if (provider) return resolvePrimaryOpenForProvider(file, provider);
	}
	if (isPlayableAudio(file)) return { type: 'audio', providerId: getProviderForFile(file)?.id ?? DEFAULT_AUDIO_PROVIDER_ID };
	const pageTab = getPageTabProviderForFile(file);
	if (claimsDoubleClick(pageTab)) return { type: 'preview', providerId: pageTab.id };
	return { type: 'system' };
}

/** What applies when the user set nothing for the file's extension. */
export function computeEffectiveOpenWithPreference(
	file: OpenableFile,
	getProviderForFile: ProviderForFile,
	getPageTabProviderForFile: ProviderForFile = getProviderForFile
): OpenWithPreferenceValue {
	if (isPlayableAudio(file)) {
		const provider = getProviderForFile(file);
		return provider ? encodePluginPreference(provider.id) : 'system';
	}
	const pageTab = getPageTabProviderForFile(file);
	return claimsDoubleClick(pageTab) ? encodePluginPreference(pageTab.id) : 'system';
}

/** The preference that chooses the action; none for navigating. */
export function preferenceForPrimaryOpen(action: PrimaryOpenAction): OpenWithPreferenceValue | null {
	switch (action.type) {
		case 'audio':
		case 'preview':
			return encodePluginPreference(action.providerId);
		case 'app':
			return encodeAppPreference(action.appBundlePath);
		case 'system':
			return 'system';
		default:
			return null;
	}
}

export const toDoubleClickAction = (action: PrimaryOpenAction): DoubleClickAction => (action.type === 'app' ? 'system' : action.type);
