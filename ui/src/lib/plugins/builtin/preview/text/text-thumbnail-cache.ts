import { TEXT_THUMBNAIL_CACHE_LIMIT } from '../text-file/code-thumbnail';
import { ThumbnailCache } from '../text-file/thumbnail-cache';

/** The text provider's pictures, module-wide. */
export const textThumbnailCache = new ThumbnailCache(TEXT_THUMBNAIL_CACHE_LIMIT);
