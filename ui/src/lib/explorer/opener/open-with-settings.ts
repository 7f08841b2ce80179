// What the settings page of open-with preferences lists: the extensions providers preview,
// grouped by category and found by a query.
import { getFileCategory } from 'brenmoor-ui';
import type { PreviewProvider } from '$lib/plugins/types';
import { makeFileEntry, type FileEntry } from '../file-entry';
import { normalizeExtension } from './open-with-preference';

const byLocale = (a: string, b: string) => a.localeCompare(b);

/** Every provider's extensions, normalised, once each, in locale order. */
export function collectPreviewExtensions(providers: readonly Pick<PreviewProvider, 'extensions'>[]): string[] {
	const all = new Set<string>();
	for (const provider of providers) for (const ext of provider.extensions ?? []) all.add(normalizeExtension(ext));
	return [...all].sort(byLocale);
}

/** "Other" for "unknown"; else the part before " - ", its first letter capitalised. */
export function categoryGroupKey(category: string): string {
	if (category === 'unknown') return 'Other';
	const head = category.split(' - ')[0];
	return head.charAt(0).toUpperCase() + head.slice(1);
}

/** Groups of extensions by the category of "file.<ext>", groups and members in locale order. */
export function groupExtensionsByCategory(extensions: readonly string[]): { group: string; extensions: string[] }[] {
	const groups = new Map<string, string[]>();
	for (const ext of extensions) {
		const key = categoryGroupKey(getFileCategory('file.' + ext));
		groups.set(key, [...(groups.get(key) ?? []), ext]);
	}
	return [...groups.keys()].sort(byLocale).map((group) => ({ group, extensions: groups.get(group)!.sort(byLocale) }));
}

/** The extensions the query names: in the extension (with or without its dot) or a provider's name. */
export function filterExtensionsByQuery(
	extensions: readonly string[],
	providersByExt: Readonly<Record<string, readonly Pick<PreviewProvider, 'name'>[]>>,
	query: string
): string[] {
	const q = query.trim().toLowerCase();
	if (q === '') return [...extensions];
	const providersOf = (ext: string) => (Object.hasOwn(providersByExt, ext) ? providersByExt[ext] : []);
	return extensions.filter(
		(ext) => ext.includes(q) || ('.' + ext).includes(q) || providersOf(ext).some((p) => p.name.toLowerCase().includes(q))
	);
}

/** A file entry of that name, to ask providers about an extension. */
export function syntheticFileEntry(name: string): FileEntry {
	return makeFileEntry(name, '/open-with-settings/' + name, { is_file: true, is_dir: false, is_workspace: false, size: 0, exif_data: null });
}
