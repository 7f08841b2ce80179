// The community registry document: its check with every message, and its fetch.
import { validateSemver } from '../manifest/semver';
import type { ValidationResult } from '../manifest/manifest';

export interface CommunityPluginReleaseAsset {
	name: string;
	size: number;
	sha256: string;
}

export interface CommunityPluginRelease {
	tag: string;
	version: string;
	candidateSha256: string;
	assets: CommunityPluginReleaseAsset[];
}

export interface CommunityPluginEntry {
	id: string;
	name: string;
	author: string;
	description: string;
	repo: string;
	listed?: boolean;
	release?: CommunityPluginRelease;
}

export interface RegistrySettings {
	owner: string;
	repository: string;
	branch: string;
	rawBase: string;
	apiBase: string;
	webBase: string;
}

const ID_RULE = /^[a-z][a-z0-9]*\.[a-z][a-z0-9-]*[a-z0-9]$/;
const REPO_RULE = /^[a-zA-Z0-9][a-zA-Z0-9_.-]*\/[a-zA-Z0-9][a-zA-Z0-9_.-]*$/;
const SHA = /^[0-9a-f]{64}$/;
const FIXED_ASSETS = ['manifest.json', 'main.js', 'styles.css'];
const THEME_ASSET = /^theme-([a-z0-9][a-z0-9-]*)\.(json|css)$/;
const ENTRY_KEYS = ['id', 'name', 'author', 'description', 'repo', 'listed', 'release'];
const RELEASE_KEYS = ['tag', 'version', 'candidateSha256', 'assets'];
const ASSET_KEYS = ['name', 'size', 'sha256'];

const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v);
const filled = (v: unknown): v is string => typeof v === 'string' && v.trim() !== '';
const extra = (o: Record<string, unknown>, keys: string[]) => Object.keys(o).filter((k) => !keys.includes(k));

function validateRelease(at: string, release: unknown, errors: string[]) {
	if (!isObject(release)) {
		errors.push(`${at}.release: required for a listed plugin`);
		return;
	}
	const unknown = extra(release, RELEASE_KEYS);
	if (unknown.length) errors.push(`${at}.release: unknown field(s): ${unknown.join(', ')}`);
	if (!filled(release.tag)) errors.push(`${at}.release.tag: missing or invalid`);
	if (!validateSemver(release.version)) errors.push(`${at}.release.version: invalid SemVer`);
	if (typeof release.tag === 'string' && typeof release.version === 'string' && release.tag !== release.version && release.tag !== `v${release.version}`)
		errors.push(`${at}.release.tag: must match release version with an optional "v" prefix`);
	if (typeof release.candidateSha256 !== 'string' || !SHA.test(release.candidateSha256))
		errors.push(`${at}.release.candidateSha256: expected lowercase SHA-256`);
	if (!Array.isArray(release.assets) || release.assets.length < 2) {
		errors.push(`${at}.release.assets: manifest.json and main.js are required`);
		return;
	}
	const names = new Set<string>();
	const themes = new Map<string, Set<string>>();
	release.assets.forEach((asset, j) => {
		const a = `${at}.release.assets[${j}]`;
		if (!isObject(asset)) {
			errors.push(`${a}: must be an object`);
			return;
		}
		const unknownAsset = extra(asset, ASSET_KEYS);
		if (unknownAsset.length) errors.push(`${a}: unknown field(s): ${unknownAsset.join(', ')}`);
		if (!filled(asset.name)) errors.push(`${a}.name: missing or invalid`);
		else if (names.has(asset.name)) errors.push(`${a}.name: duplicate "${asset.name}"`);
		else {
			names.add(asset.name);
			const theme = THEME_ASSET.exec(asset.name);
			if (theme) themes.set(theme[1], (themes.get(theme[1]) ?? new Set()).add(theme[2]));
			else if (!FIXED_ASSETS.includes(asset.name)) errors.push(`${a}.name: unsupported or noncanonical`);
		}
		if (typeof asset.size !== 'number' || !Number.isSafeInteger(asset.size) || asset.size < 0) errors.push(`${a}.size: expected a non-negative integer`);
		if (typeof asset.sha256 !== 'string' || !SHA.test(asset.sha256)) errors.push(`${a}.sha256: expected lowercase SHA-256`);
	});
	if (!names.has('manifest.json')) errors.push(`${at}.release.assets: missing manifest.json`);
	if (!names.has('main.js')) errors.push(`${at}.release.assets: missing main.js`);
	for (const [slug, kinds] of themes) if (kinds.size < 2) errors.push(`${at}.release.assets: incomplete theme pair "${slug}"`);
}

export function validateCommunityPluginEntryShape(entry: unknown, i: number): string[] {
	const at = `plugins[${i}]`;
	if (!isObject(entry)) return [`${at}: must be an object`];
	const errors: string[] = [];
	if (!filled(entry.id)) errors.push(`${at}.id: missing or invalid`);
	else if (entry.id.startsWith('quorex.')) errors.push(`${at}.id: reserved prefix "quorex." is not allowed`);
	else if (!ID_RULE.test(entry.id)) errors.push(`${at}.id: invalid format (expected vendor.plugin-name, lowercase)`);
	for (const key of ['name', 'author', 'description']) if (!filled(entry[key])) errors.push(`${at}.${key}: missing or invalid`);
	if (!filled(entry.repo)) errors.push(`${at}.repo: missing or invalid`);
	else if (!REPO_RULE.test(entry.repo.trim())) errors.push(`${at}.repo: must be "owner/repo" (GitHub path, no URL or leading slash)`);
	if ('listed' in entry && typeof entry.listed !== 'boolean') errors.push(`${at}.listed: must be a boolean`);
	if (entry.listed !== false) validateRelease(at, entry.release, errors);
	else if ('release' in entry) errors.push(`${at}.release: omit release metadata while unlisted`);
	const unknown = extra(entry, ENTRY_KEYS);
	if (unknown.length) errors.push(`${at}: unknown field(s): ${unknown.join(', ')}`);
	return errors;
}

export function validateCommunityPluginsIndex(value: unknown): ValidationResult {
	if (!isObject(value)) return { valid: false, errors: ['Index must be a JSON object'] };
	if (!Array.isArray(value.plugins)) return { valid: false, errors: ['Missing or invalid "plugins" array'] };
	const errors: string[] = [];
	const unknown = extra(value, ['plugins', '$schema']);
	if (unknown.length) errors.push(`Unknown top-level field(s): ${unknown.join(', ')}`);
	const firstAt = new Map<string, number>();
	value.plugins.forEach((entry, i) => {
		errors.push(...validateCommunityPluginEntryShape(entry, i));
		const id = isObject(entry) && filled(entry.id) ? entry.id : null;
		if (id === null) return;
		if (firstAt.has(id)) errors.push(`Duplicate plugin id "${id}" at plugins[${i}] (also plugins[${firstAt.get(id)}])`);
		else firstAt.set(id, i);
	});
	return { valid: errors.length === 0, errors };
}

export function parseCommunityPluginsIndex(text: string): { entries: CommunityPluginEntry[] | null; errors: string[] } {
	let value: unknown;
	try {
		value = JSON.parse(text);
	} catch {
		return { entries: null, errors: ['Invalid JSON'] };
	}
	const result = validateCommunityPluginsIndex(value);
	if (!result.valid) return { entries: null, errors: result.errors };
	return { entries: ((value as { plugins: CommunityPluginEntry[] }).plugins).filter((e) => e.listed !== false), errors: [] };
}

export function httpFailure(response: Response): Error {
	if (response.status === 404) return new Error('Resource not found');
	if (response.status === 403) return new Error('Rate limit exceeded. Please try again later.');
	return new Error(`HTTP ${response.status}: ${response.statusText}`);
}

const message = (err: unknown) => (err instanceof Error ? err.message : String(err));

export async function fetchCommunityIndex(settings: RegistrySettings, doFetch: typeof fetch = fetch): Promise<CommunityPluginEntry[]> {
	try {
		const url = `${settings.rawBase}/${settings.owner}/${settings.repository}/${settings.branch}/community-plugins.json`;
		const response = await doFetch(url, { credentials: 'omit' });
		if (!response.ok) throw httpFailure(response);
		const parsed = parseCommunityPluginsIndex(await response.text());
		if (!parsed.entries) throw new Error(`Invalid community plugins index: ${parsed.errors.length ? parsed.errors.join('; ') : 'unknown validation error'}`);
		return parsed.entries;
	} catch (err) {
		throw new Error(`Failed to fetch community plugins: ${message(err)}`);
	}
}

export const findPluginInIndex = (index: readonly CommunityPluginEntry[], id: string) => index.find((e) => e.id === id);
export const extractVersionFromTag = (tag: string) => (tag.startsWith('v') ? tag.slice(1) : tag);
