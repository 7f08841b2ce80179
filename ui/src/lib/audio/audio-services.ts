// What the audio feature asks of the window: the core's commands and the metadata registry.
import type { FileFacts, FileMetadata } from '$lib/plugins/types';

export interface AudioServices {
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T>;
	extractMetadata(file: FileFacts): Promise<FileMetadata>;
	/** Whether the "metadata" or "details" performance scope is on. */
	traceMetrics?(): boolean;
}

let services: AudioServices | null = null;

export function provideAudioServices(next: AudioServices | null): void {
	services = next;
}

export function audioServices(): AudioServices {
	if (!services) throw new Error('The audio services are not set up');
	return services;
}
