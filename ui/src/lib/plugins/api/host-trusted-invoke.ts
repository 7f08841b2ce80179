// The invoke of a built-in plug-in: a fixed command list, arguments untested.
import type { CoreInvoke } from './gated-invoke';

/** The fixed command list of built-in plug-ins. */
export const HOST_TRUSTED_COMMANDS: ReadonlySet<string> = new Set([
	'read_directory',
	'read_plugin_text_file_cmd',
	'watch_directory_cmd',
	'unwatch_directory_cmd',
	'get_file_metadata_cmd',
	'get_embedded_audio_cover_cmd',
	'get_image_thumbnail_cmd',
	'get_folder_thumbnail_cmd',
	'get_git_info_cmd',
	'get_repo_languages_cmd',
	'get_drives_cmd',
	'get_system_paths_cmd',
	'ffmpeg_available_cmd',
	'is_macos_cmd',
	'get_full_disk_access_status_cmd'
]);

export function createHostTrustedInvoke(invoke: CoreInvoke, extra: readonly string[] = []): CoreInvoke {
	const allowed = new Set([...HOST_TRUSTED_COMMANDS, ...extra]);
	return async <T>(command: string, args?: Record<string, unknown>): Promise<T> => {
		if (!allowed.has(command)) throw new Error(`Plugin permission denied: command "${command}" is not allowed`);
		return invoke<T>(command, args);
	};
}
