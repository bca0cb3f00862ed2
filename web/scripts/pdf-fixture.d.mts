export declare function onePagePdf(text: string): Buffer;
