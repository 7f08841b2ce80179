// What an image tile asks the thumbnail service for, shared by the tile picture and the tiles'
// asking ahead, so both name the same request.
import { getCore } from '$lib/app/core.svelte';
import { getImageThumbnailPath, type ThumbnailRequest } from '$lib/preview/services/thumbnail-service';
import type { ThumbnailProviderProps } from '$lib/plugins/types';

export function thumbnailsEnabled(): boolean {
	try {
		return getCore().config.thumbnailsEnabled !== false;
	} catch {
		return true;
	}
}

/** A camera-RAW tile asks with the RAW file's own path: the core renders it through its proxy. */
export const imageThumbnailRequest = ({ file, size = 256, generatedSize, quality = 80 }: ThumbnailProviderProps): ThumbnailRequest => ({
	path: file.path,
	size: generatedSize ?? size,
	format: 'jpg',
	quality
});

/** A tile in sight asks before it is drawn; its picture then joins the same request. */
export function prefetchImageThumbnail(props: ThumbnailProviderProps): void {
	if (!thumbnailsEnabled()) return;
	getImageThumbnailPath(imageThumbnailRequest(props), 'high').catch(() => {});
}
