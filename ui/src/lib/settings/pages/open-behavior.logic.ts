// Rules of the Open Behavior page: which providers qualify for an extension, the default and the
// shown choice, the select's option groups, what a choice stores, and the system handlers.
import { supportsPageTab } from '$lib/plugins/registries';
import type { FileFacts, PreviewProvider } from '$lib/plugins/types';
import { normalizeExtension, openWithPreferencesEqual, pluginIdOf } from '$lib/explorer/opener/open-with-preference';
import { computeEffectiveOpenWithPreference, isPlayableAudio } from '$lib/explorer/opener/primary-open';
import { collectPreviewExtensions, filterExtensionsByQuery, groupExtensionsByCategory, syntheticFileEntry } from '$lib/explorer/opener/open-with-settings';
import type { OpenWithHandler } from '$lib/explorer/open-with/open-with';

/** What the page reads of the window's preview registry. */
export interface PreviewSource {
	getAllProviders(): PreviewProvider[];
	getProvider(id: string): PreviewProvider | undefined;
	getProviderForFile(file: FileFacts): PreviewProvider | undefined;
	getPageTabProviderForFile(file: FileFacts): PreviewProvider | undefined;
}

export interface OpenBehaviorRow {
	extension: string;
	providers: PreviewProvider[];
}

export interface OpenBehaviorGroup {
	group: string;
	rows: OpenBehaviorRow[];
}

const sampleFile = (ext: string) => syntheticFileEntry('file.' + ext);

/** Providers listing the extension that open a page tab, or, for playable audio, take over the double-click. */
export function qualifyingProviders(previews: PreviewSource, extension: string): PreviewProvider[] {
	const ext = normalizeExtension(extension);
	const audio = isPlayableAudio(sampleFile(ext));
	return previews
		.getAllProviders()
		.filter((p) => (p.extensions ?? []).some((e) => normalizeExtension(e) === ext))
		.filter((p) => supportsPageTab(p) || (audio && p.overridesDoubleClick === true));
}

/** What opens a file of the extension when the user chose nothing. */
export function effectiveDefault(previews: PreviewSource, extension: string): string {
	return computeEffectiveOpenWithPreference(
		sampleFile(normalizeExtension(extension)),
		(f) => previews.getProviderForFile(f as unknown as FileFacts),
		(f) => previews.getPageTabProviderForFile(f as unknown as FileFacts)
	);
}

/** The stored override, unless it names a provider that is not registered; else the default. */
export function shownValue(previews: PreviewSource, extension: string, override: string | undefined): string {
	if (override === undefined) return effectiveDefault(previews, extension);
	const plugin = pluginIdOf(override);
	if (plugin !== null && !previews.getProvider(plugin)) return effectiveDefault(previews, extension);
	return override;
}

/** What a choice does to the stored overrides: nothing, remove the entry, or store the value. */
export type OverrideChange = { kind: 'none' } | { kind: 'remove' } | { kind: 'store'; value: string };

export function changeForChoice(previews: PreviewSource, extension: string, choice: string): OverrideChange {
	if (choice === '') return { kind: 'none' };
	if (openWithPreferencesEqual(choice, effectiveDefault(previews, extension))) return { kind: 'remove' };
	return { kind: 'store', value: choice };
}

/** The rows the filter keeps, grouped by file category. */
export function openBehaviorGroups(previews: PreviewSource, filter: string): OpenBehaviorGroup[] {
	const extensions = collectPreviewExtensions(previews.getAllProviders());
	const providersByExt: Record<string, PreviewProvider[]> = {};
	for (const ext of extensions) providersByExt[ext] = qualifyingProviders(previews, ext);
	const kept = filterExtensionsByQuery(extensions, providersByExt, filter);
	return groupExtensionsByCategory(kept).map(({ group, extensions: exts }) => ({
		group,
		rows: exts.map((extension) => ({ extension, providers: providersByExt[extension] }))
	}));
}

export interface ChoiceOption {
	value: string;
	label: string;
}

export interface ChoiceGroups {
	plugins: ChoiceOption[];
	system: ChoiceOption[];
}

export function choiceGroups(providers: readonly PreviewProvider[], handlers: readonly OpenWithHandler[]): ChoiceGroups {
	return {
		plugins: providers.map((p) => ({ value: 'plugin:' + p.id, label: p.name })),
		system: [{ value: 'system', label: 'System Default' }, ...handlers.map((h) => ({ value: 'app:' + h.appBundlePath, label: h.displayName }))]
	};
}

type Invoke = <T>(name: string, args?: Record<string, unknown>) => Promise<T>;

const isHandler = (h: unknown): h is OpenWithHandler =>
	typeof h === 'object' &&
	h !== null &&
	typeof (h as OpenWithHandler).appBundlePath === 'string' &&
	(h as OpenWithHandler).appBundlePath !== '' &&
	typeof (h as OpenWithHandler).displayName === 'string';

/** The system's applications for the extension, through its probe file; any failure is an empty list, and entries without a path or a name are skipped. */
export async function loadSystemHandlers(invoke: Invoke, extension: string): Promise<OpenWithHandler[]> {
	try {
		const path = await invoke<string>('ensure_open_with_probe_cmd', { extension });
		const handlers = await invoke<unknown>('get_open_with_handlers_cmd', { path });
		return Array.isArray(handlers) ? handlers.filter(isHandler) : [];
	} catch {
		return [];
	}
}
