import { TEXT_THUMBNAIL_CACHE_LIMIT } from '../text-file/code-thumbnail';
import { ThumbnailCache } from '../text-file/thumbnail-cache';

/** The NFO provider's pictures, module-wide. */
export const nfoThumbnailCache = new ThumbnailCache(TEXT_THUMBNAIL_CACHE_LIMIT);
