// The community plug-in manifest: its record, its check with every message, permissions and identity.
import { validateSemver } from './semver';
import { SUPPORTED_PLUGIN_API_VERSION } from './runtime-versions';

export type PluginPermission =
	| 'filesystem.read'
	| 'filesystem.write'
	| 'clipboard.read'
	| 'clipboard.write'
	| 'network.fetch'
	| 'workspace-folders.read'
	| 'workspace-folders.write';

export type PermissionRisk = 'low' | 'medium' | 'high';

export const PERMISSION_DESCRIPTIONS: Readonly<Record<PluginPermission, string>> = Object.freeze({
	'filesystem.read': 'Read files from your filesystem',
	'filesystem.write': 'Write and delete files on your filesystem',
	'clipboard.read': 'Read content from your clipboard',
	'clipboard.write': 'Write content to your clipboard',
	'network.fetch': 'Make network requests to external servers',
	'workspace-folders.read': 'Read Workspace Folder schemas and values',
	'workspace-folders.write': 'Change Workspace Folder schemas and values'
});

export const PERMISSION_RISK: Readonly<Record<PluginPermission, PermissionRisk>> = Object.freeze({
	'filesystem.read': 'low',
	'filesystem.write': 'high',
	'clipboard.read': 'medium',
	'clipboard.write': 'low',
	'network.fetch': 'medium',
	'workspace-folders.read': 'medium',
	'workspace-folders.write': 'high'
});

const IMPLIED: [PluginPermission, PluginPermission][] = [
	['filesystem.write', 'filesystem.read'],
	['workspace-folders.write', 'workspace-folders.read']
];

export interface PluginManifest {
	id: string;
	name: string;
	version: string;
	minAppVersion: string;
	pluginApiVersion: string;
	author: string;
	description: string;
	authorUrl?: string;
	repository?: string;
	icons?: string[];
	permissions?: PluginPermission[];
}

export interface ValidationResult {
	valid: boolean;
	errors: string[];
}

const FIELDS = [
	'id',
	'name',
	'version',
	'minAppVersion',
	'pluginApiVersion',
	'author',
	'description',
	'authorUrl',
	'repository',
	'icons',
	'permissions'
];

const ID_RULE = /^[a-z][a-z0-9]*\.[a-z][a-z0-9-]*[a-z0-9]$/;
const ICON_RULE = /^[a-z0-9](?:[a-z0-9-]*[a-z0-9])?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?$/;

export function validatePluginId(id: unknown): boolean {
	return typeof id === 'string' && ID_RULE.test(id) && !id.startsWith('quorex.');
}

const filled = (v: unknown): v is string => typeof v === 'string' && v.trim() !== '';

function publicHttps(value: string): boolean {
	try {
		const url = new URL(value);
		return url.protocol === 'https:' && url.username === '' && url.password === '';
	} catch {
		return false;
	}
}

export function validateManifest(value: unknown): ValidationResult {
	if (value === null || typeof value !== 'object') return { valid: false, errors: ['Manifest must be an object'] };
	const m = value as Record<string, unknown>;
	const errors: string[] = [];
	const unknown = Object.keys(m).filter((k) => !FIELDS.includes(k));
	if (unknown.length) errors.push(`Unknown manifest field(s): ${unknown.join(', ')}`);

	if (!filled(m.id)) errors.push('Missing or invalid "id" field');
	else if (!validatePluginId(m.id))
		errors.push('Invalid or reserved "id". Use lowercase vendor.plugin-name and do not use the "quorex." namespace');
	if (!filled(m.name)) errors.push('Missing or invalid "name" field');
	if (!filled(m.version)) errors.push('Missing or invalid "version" field');
	else if (!validateSemver(m.version)) errors.push('Invalid "version" format. Must be semver (e.g., "1.0.0")');
	if (!filled(m.minAppVersion)) errors.push('Missing or invalid "minAppVersion" field');
	else if (!validateSemver(m.minAppVersion)) errors.push('Invalid "minAppVersion" format. Must be semver (e.g., "0.1.0")');
	if (!filled(m.pluginApiVersion)) errors.push('Missing or invalid "pluginApiVersion" field');
	else if (m.pluginApiVersion !== SUPPORTED_PLUGIN_API_VERSION)
		errors.push(`Invalid "pluginApiVersion": expected exactly "${SUPPORTED_PLUGIN_API_VERSION}"`);
	if (!filled(m.author)) errors.push('Missing or invalid "author" field');
	if (!filled(m.description)) errors.push('Missing or invalid "description" field');

	for (const field of ['authorUrl', 'repository']) {
		if (!(field in m)) continue;
		const v = m[field];
		if (!filled(v)) errors.push(`Invalid "${field}" field - must be a non-empty HTTPS URL`);
		else if (!publicHttps(v)) errors.push(`Invalid "${field}" field - must be a public HTTPS URL`);
	}

	if ('icons' in m) {
		if (!Array.isArray(m.icons)) errors.push('Invalid "icons" field - must be an array');
		else {
			const seen = new Set<string>();
			for (const icon of m.icons) {
				if (!filled(icon) || !ICON_RULE.test(icon)) errors.push(`Invalid icon: "${String(icon)}"`);
				else if (seen.has(icon)) errors.push(`Duplicate icon: "${icon}"`);
				else seen.add(icon);
			}
		}
	}

	if ('permissions' in m) {
		if (!Array.isArray(m.permissions)) errors.push('Invalid "permissions" field - must be an array');
		else {
			const accepted = new Set<string>();
			for (const p of m.permissions) {
				if (typeof p !== 'string' || !Object.hasOwn(PERMISSION_DESCRIPTIONS, p)) errors.push(`Invalid permission: "${String(p)}"`);
				else if (accepted.has(p)) errors.push(`Duplicate permission: "${p}"`);
				else accepted.add(p);
			}
			for (const [write, read] of IMPLIED) {
				if (accepted.has(write) && accepted.has(read)) errors.push(`Redundant permissions: "${write}" already implies "${read}"`);
			}
		}
	}
	return { valid: errors.length === 0, errors };
}

export function parseManifest(text: string): { manifest: PluginManifest | null; errors: string[] } {
	let value: unknown;
	try {
		value = JSON.parse(text);
	} catch {
		return { manifest: null, errors: ['Invalid JSON'] };
	}
	const result = validateManifest(value);
	return { manifest: result.valid ? (value as PluginManifest) : null, errors: result.errors };
}

export function sortedPermissionSnapshot(permissions: readonly string[] | undefined | null): string[] {
	return [...(permissions ?? [])].sort();
}

export function permissionSetsDiffer(manifestPermissions: readonly string[] | undefined, approved: readonly string[] | undefined): boolean {
	const a = sortedPermissionSnapshot(manifestPermissions);
	const b = sortedPermissionSnapshot(approved);
	return a.length !== b.length || a.some((p, i) => p !== b[i]);
}

export interface PluginIdentity {
	id: string;
	version: string;
	minAppVersion: string;
	pluginApiVersion: string;
}

export interface PluginIdentityProjection extends Partial<PluginIdentity> {
	source: string;
}

export function manifestIdentity(manifest: PluginManifest): PluginIdentity {
	const { id, version, minAppVersion, pluginApiVersion } = manifest;
	return { id, version, minAppVersion, pluginApiVersion };
}

const IDENTITY_FIELDS = ['id', 'version', 'minAppVersion', 'pluginApiVersion'] as const;

export function validateIdentityProjections(identity: PluginIdentity, projections: PluginIdentityProjection[]): ValidationResult {
	const errors: string[] = [];
	for (const projection of projections) {
		for (const field of IDENTITY_FIELDS) {
			const v = projection[field];
			if (v !== undefined && v !== identity[field])
				errors.push(`${projection.source}.${field} "${v}" does not match manifest "${identity[field]}"`);
		}
	}
	return { valid: errors.length === 0, errors };
}

export function definePluginManifest(manifest: PluginManifest): Readonly<PluginManifest> {
	const result = validateManifest(manifest);
	if (!result.valid) throw new Error(`Invalid plugin manifest: ${result.errors.join('; ')}`);
	const copy: PluginManifest = { ...manifest };
	if (manifest.permissions) copy.permissions = Object.freeze([...manifest.permissions]) as PluginPermission[];
	if (manifest.icons) copy.icons = Object.freeze([...manifest.icons]) as string[];
	return Object.freeze(copy);
}

export function definePlugin<T extends object>(manifest: PluginManifest, definition: T) {
	const frozen = definePluginManifest(manifest);
	return Object.freeze({ ...definition, id: frozen.id, name: frozen.name, version: frozen.version });
}
