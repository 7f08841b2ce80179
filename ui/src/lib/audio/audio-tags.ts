// Writes an audio file's tags and cover through the core.
import { audioServices, type AudioServices } from './audio-services';

export interface AudioCoverArt {
	mimeType: string;
	dataBase64: string;
}

export interface WriteAudioTagsRequest {
	path: string;
	fields: Record<string, string>;
	/** Absent keeps the embedded cover, null removes it, a picture replaces it. */
	coverArt?: AudioCoverArt | null;
}

export async function writeAudioTags(request: WriteAudioTagsRequest, services: AudioServices = audioServices()): Promise<void> {
	const input: Record<string, unknown> = { path: request.path, fields: request.fields };
	if (request.coverArt !== undefined) input.coverArt = request.coverArt;
	await services.invoke('write_audio_tags_cmd', { input });
}
