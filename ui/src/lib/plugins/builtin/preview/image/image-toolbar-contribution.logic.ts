// What the image toolbar shows in each destination and tool.
import type { PreviewDestination } from '$lib/plugins/types';

export type ImageToolbarMode = 'none' | 'view-promote' | 'view-fullscreen' | 'edit-fullscreen';

export interface ImageToolbarContribution {
	mode: ImageToolbarMode;
	showEdit: boolean;
	showZoom: boolean;
	showSaveAsCopy: boolean;
}

const NONE: ImageToolbarContribution = { mode: 'none', showEdit: false, showZoom: false, showSaveAsCopy: false };

export function resolveImageToolbarContribution(input: {
	destination: PreviewDestination;
	currentTool: string;
	canEdit: boolean;
}): ImageToolbarContribution {
	const viewing = input.currentTool === 'view';
	if (input.destination === 'embed') return NONE;
	if (input.destination === 'module') {
		return viewing ? { mode: 'view-promote', showEdit: input.canEdit, showZoom: true, showSaveAsCopy: false } : NONE;
	}
	if (viewing) return { mode: 'view-fullscreen', showEdit: input.canEdit, showZoom: true, showSaveAsCopy: false };
	return { mode: 'edit-fullscreen', showEdit: false, showZoom: false, showSaveAsCopy: true };
}
