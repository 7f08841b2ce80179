// The raw tags of a track, and what the player shows of them.
import { hydrateFileEntryForMetadata } from '$lib/explorer/browser/browser-helpers';
import type { FileEntry } from '$lib/explorer/file-entry';
import type { FileFacts, RawMetadata } from '$lib/plugins/types';
import { audioServices, type AudioServices } from './audio-services';

export interface AudioMetadataDisplay {
	title: string;
	artist?: string;
	album?: string;
	year?: string;
	genre?: string;
	bitrateLabel?: string;
	sampleRateLabel?: string;
}

const present = (value: string | undefined) => (value && value.trim() !== '' ? value : undefined);

function perThousand(value: string | undefined, unit: string): string | undefined {
	if (!present(value)) return undefined;
	const n = Number(value);
	return Number.isFinite(n) ? `${Math.round(n / 1000)} ${unit}` : undefined;
}

export function mapAudioMetadataDisplay(raw: RawMetadata | null | undefined, fallbackTitle: string): AudioMetadataDisplay {
	const r = raw ?? {};
	return {
		title: present(r.Title) ?? fallbackTitle,
		artist: present(r.Artist),
		album: present(r.Album),
		year: present(r.Year),
		genre: present(r.Genre),
		bitrateLabel: perThousand(r.Bitrate, 'kbps'),
		sampleRateLabel: perThousand(r.SampleRate, 'kHz')
	};
}

/** The last segment of a path, split on "\" when it holds one, else on "/". */
export function fileNameOfPath(path: string): string {
	const separator = path.includes('\\') ? '\\' : '/';
	return path.split(separator).filter((s) => s !== '').at(-1) ?? path;
}

/** The name without its last extension. */
export const stemOf = (name: string) => (name.lastIndexOf('.') > 0 ? name.slice(0, name.lastIndexOf('.')) : name);

export async function fetchAudioFileMetadata(
	path: string,
	name?: string,
	services: AudioServices = audioServices()
): Promise<RawMetadata | null> {
	try {
		const entry = {
			name: name || fileNameOfPath(path),
			path,
			is_dir: false,
			is_file: true,
			size: 0,
			modified: null
		} as unknown as FileEntry;
		const hydrated = await hydrateFileEntryForMetadata(entry, (p) =>
			services.invoke<{ size: number; modified: number | null }>('stat_file_cmd', { path: p })
		);
		const metadata = await services.extractMetadata(hydrated as unknown as FileFacts);
		const raw = metadata?.raw ?? {};
		return Object.keys(raw).length > 0 ? raw : null;
	} catch {
		return null;
	}
}
