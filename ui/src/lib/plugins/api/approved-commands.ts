// The core commands a community plug-in may send, each with its argument types and permission.
import type { PluginPermission } from '../manifest/manifest';

export type ApprovedFieldType = 'string' | 'boolean' | 'number' | 'object' | 'array' | 'null';

export interface ApprovedCommandField {
	type: ApprovedFieldType;
	required?: boolean;
}

export interface ApprovedCommandContract {
	command: string;
	args: Readonly<Record<string, ApprovedCommandField>>;
	result: string;
	permission?: PluginPermission;
	platform: 'all' | 'macos' | 'windows' | 'linux';
	sincePluginApiVersion: '1.0.0';
	typedAlternative?: string;
}

const req = (type: ApprovedFieldType): ApprovedCommandField => ({ type, required: true });
const opt = (type: ApprovedFieldType): ApprovedCommandField => ({ type, required: false });
const thumb = { path: req('string'), size: req('number'), format: req('string'), quality: req('number') };
const pathOnly = { path: req('string') };

const ROWS: [string, Record<string, ApprovedCommandField>, string, PluginPermission | undefined, ApprovedCommandContract['platform'], string?][] = [
	['get_system_paths_cmd', {}, 'map of system folder paths', undefined, 'all'],
	['get_drives_cmd', {}, 'list of FileEntry', undefined, 'all'],
	['ffmpeg_available_cmd', {}, 'boolean', undefined, 'all'],
	['is_macos_cmd', {}, 'boolean', undefined, 'all'],
	['get_full_disk_access_status_cmd', {}, 'record with granted (boolean)', undefined, 'macos'],
	['get_image_thumbnail_cmd', thumb, 'thumbnail path text or null', 'filesystem.read', 'all'],
	['get_folder_thumbnail_cmd', thumb, 'record of path and kind', 'filesystem.read', 'all'],
	['read_directory', pathOnly, 'list of FileEntry', 'filesystem.read', 'all', 'api.files.readDirectory'],
	['get_file_metadata_cmd', { path: req('string'), expectedSize: opt('number'), expectedModified: opt('number') }, 'RawMetadata', 'filesystem.read', 'all'],
	['get_embedded_audio_cover_cmd', pathOnly, 'cover text or null', 'filesystem.read', 'all'],
	['read_text_file_cmd', pathOnly, 'file text', 'filesystem.read', 'all'],
	['read_plugin_text_file_cmd', pathOnly, 'PluginTextFileSnapshot', 'filesystem.read', 'all', 'api.files.readText'],
	['watch_directory_cmd', pathOnly, 'nothing', 'filesystem.read', 'all', 'api.files.watchDirectory'],
	['unwatch_directory_cmd', pathOnly, 'nothing', 'filesystem.read', 'all', 'api.files.watchDirectory'],
	['create_directory_cmd', pathOnly, 'nothing', 'filesystem.write', 'all', 'api.files.createDirectory'],
	['rename_path_cmd', { path: req('string'), newName: req('string') }, 'nothing', 'filesystem.write', 'all', 'api.files.renamePath'],
	[
		'write_plugin_text_file_cmd',
		{ path: req('string'), content: req('string'), expectedRevision: opt('string'), overwrite: opt('boolean') },
		"the core's text-write result",
		'filesystem.write',
		'all',
		'api.files.writeText'
	]
];

export const APPROVED_COMMANDS: ReadonlyMap<string, ApprovedCommandContract> = new Map(
	ROWS.map(([command, args, result, permission, platform, typedAlternative]) => [
		command,
		Object.freeze({ command, args: Object.freeze(args), result, permission, platform, sincePluginApiVersion: '1.0.0' as const, typedAlternative })
	])
);

export { HOST_TRUSTED_COMMANDS } from './host-trusted-invoke';

export function commandPermissionSatisfied(contract: ApprovedCommandContract, granted: ReadonlySet<string>): boolean {
	if (!contract.permission) return true;
	if (granted.has(contract.permission)) return true;
	return contract.permission === 'filesystem.read' && granted.has('filesystem.write');
}

function typeMatches(type: ApprovedFieldType, value: unknown): boolean {
	switch (type) {
		case 'array':
			return Array.isArray(value);
		case 'null':
			return value === null;
		case 'object':
			return value !== null && typeof value === 'object' && !Array.isArray(value);
		default:
			return typeof value === type;
	}
}

export function validateApprovedCommandArgs(contract: ApprovedCommandContract, args: unknown): void {
	const given = (args ?? {}) as Record<string, unknown>;
	if (typeof given !== 'object' || Array.isArray(given)) throw new Error(`Invalid arguments for "${contract.command}": arguments must be an object`);
	for (const key of Object.keys(given)) {
		if (!Object.hasOwn(contract.args, key)) throw new Error(`Invalid arguments for "${contract.command}": unknown "${key}"`);
	}
	for (const [key, field] of Object.entries(contract.args)) {
		const value = given[key];
		if (value === undefined) {
			if (field.required) throw new Error(`Invalid arguments for "${contract.command}": missing "${key}"`);
			continue;
		}
		if (!typeMatches(field.type, value)) throw new Error(`Invalid arguments for "${contract.command}": "${key}" must be ${field.type}`);
	}
}
