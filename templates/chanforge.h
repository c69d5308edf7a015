/*
 * ChanForge record template.
 *
 * The satellite, transponder and program records of the channel database, as
 * the receiver's firmware lays them out. ChanForge reads this header at its
 * first start (or compiles it at build time) and finds every value by the
 * field names given here.
 *
 * Layout rules kept throughout:
 *  - every record starts with the three ids, each a full 32-bit word;
 *  - bit fields are packed from the least significant bit upward and never
 *    cross a 32-bit word;
 *  - name strings and arrays start on a word boundary;
 *  - a 16-bit count or length stands directly before what it counts, and all
 *    other fields come before the first count;
 *  - every record is a whole number of 32-bit words.
 *
 * Annotations: name is the display name, pos the 1-based list position,
 * masked keeps a field out of the program list, type:string marks a name.
 */

typedef unsigned int UINT32;
typedef unsigned short UINT16;
typedef unsigned char UINT8;

/* Transponder: 6 words. */
typedef struct /*#tp_node@*/ {
    UINT32 sat_id               /*#pos:6|masked:1@*/;
    UINT32 tp_id                /*#pos:7|masked:1@*/;
    UINT32 prog_id              /*#pos:8|masked:1@*/;

    UINT32 frq:16               /*#pos:1@*/;   /* MHz */
    UINT32 sym:16               /*#pos:3@*/;   /* kS/s */

    UINT32 t_s_id:16            /*#pos:4@*/;
    UINT32 network_id:16        /*#pos:5@*/;

    UINT32 pol:1                /*#pos:2@*/;   /* 0 horizontal, 1 vertical */
    UINT32 tp_reserved:31;
} TP_NODE;

/* Satellite: 21 words. */
typedef struct /*#sat_node@*/ {
    UINT32 sat_id               /*#pos:16|masked:1@*/;
    UINT32 tp_id                /*#pos:17|masked:1@*/;
    UINT32 prog_id              /*#pos:18|masked:1@*/;

    UINT32 lnb_low:16           /*#pos:5@*/;   /* MHz */
    UINT32 lnb_high:16          /*#pos:6@*/;   /* MHz */

    UINT32 sat_orbit:12         /*#pos:2@*/;   /* tenths of a degree, 1801 and up west */
    UINT32 position:6           /*#pos:3@*/;
    UINT32 lnb_type:6           /*#pos:4@*/;   /* 0 standard, 16 user, 32 universal */
    UINT32 DiSEqC_type:3        /*#pos:8@*/;
    UINT32 DiSEqC_port:4        /*#pos:9@*/;
    UINT32 k22:1                /*#pos:10@*/;  /* 22 kHz tone */

    UINT32 v12:1                /*#pos:11@*/;  /* 0 / 12 V output */
    UINT32 toneburst:2          /*#pos:12@*/;
    UINT32 lnb_power:2          /*#pos:7@*/;
    UINT32 tuner1_valid:1       /*#pos:13@*/;
    UINT32 tuner2_valid:1       /*#pos:14@*/;
    UINT32 selected_flag:1      /*#pos:15@*/;
    UINT32 sat_reserved:8;
    UINT16 name_len             /*#pos:19|masked:1@*/;
    char satname[60]            /*#type:string|pos:1@*/;
} SAT_NODE;

/* Program: 47 words. */
typedef struct /*#prog_node@*/ {
    UINT32 sat_id               /*#pos:17|masked:1@*/;
    UINT32 tp_id                /*#pos:18|masked:1@*/;
    UINT32 prog_id              /*#pos:19|masked:1@*/;

    UINT32 video_pid:13         /*#name:Video Pid|pos:3@*/;
    UINT32 pcr_pid:13           /*#name:PCR Pid|pos:7@*/;
    UINT32 service_type:1       /*#name:Service Type|pos:2@*/;   /* 1 TV, 0 radio */
    UINT32 scramble:1           /*#name:Scramble|type:bool|pos:10@*/;
    UINT32 factory:1            /*#name:Factory|type:bool|pos:11@*/;
    UINT32 lock:1               /*#name:Lock|type:bool|pos:12@*/;
    UINT32 flags_reserved:2;

    UINT32 service_id:16        /*#name:Service ID|pos:8@*/;
    UINT32 teletext_pid:13      /*#pos:13@*/;
    UINT32 audio_channel:2      /*#pos:14@*/;  /* 0 left, 1 right, 2 stereo, 3 mono */
    UINT32 pid_reserved:1;

    UINT32 level:8              /*#pos:15@*/;
    UINT32 level_reserved:24;

    UINT32 favorite_group       /*#name:Favorite Group|pos:9@*/;   /* bit g-1: group g */

    UINT16 audio_count          /*#pos:20|masked:1@*/;
    UINT16 audio_pid1           /*#name:Audio Pid1|pos:4@*/;
    UINT16 audio_pid2           /*#name:Audio Pid2|pos:5@*/;
    UINT16 audio_pid3           /*#name:Audio Pid3|pos:6@*/;
    UINT16 audio_lang[3]        /*#pos:21|masked:1@*/;

    UINT16 name_len             /*#pos:22|masked:1@*/;
    char service_name[62]       /*#name:Service Name|type:string|pos:1@*/;

    UINT16 provider_name_len    /*#pos:23|masked:1@*/;
    char service_provider_name[62] /*#type:string|pos:16@*/;

    UINT16 cas_count            /*#pos:24|masked:1@*/;
    UINT16 cas_sysid[8]         /*#pos:25|masked:1@*/;
} PROG_NODE;

/* Program of the default database: the program layout again. */
typedef struct /*#def_prog_node@*/ {
    UINT32 sat_id               /*#pos:17|masked:1@*/;
    UINT32 tp_id                /*#pos:18|masked:1@*/;
    UINT32 prog_id              /*#pos:19|masked:1@*/;

    UINT32 video_pid:13         /*#name:Video Pid|pos:3@*/;
    UINT32 pcr_pid:13           /*#name:PCR Pid|pos:7@*/;
    UINT32 service_type:1       /*#name:Service Type|pos:2@*/;
    UINT32 scramble:1           /*#name:Scramble|type:bool|pos:10@*/;
    UINT32 factory:1            /*#name:Factory|type:bool|pos:11@*/;
    UINT32 lock:1               /*#name:Lock|type:bool|pos:12@*/;
    UINT32 flags_reserved:2;

    UINT32 service_id:16        /*#name:Service ID|pos:8@*/;
    UINT32 teletext_pid:13      /*#pos:13@*/;
    UINT32 audio_channel:2      /*#pos:14@*/;
    UINT32 pid_reserved:1;

    UINT32 level:8              /*#pos:15@*/;
    UINT32 level_reserved:24;

    UINT32 favorite_group       /*#name:Favorite Group|pos:9@*/;

    UINT16 audio_count          /*#pos:20|masked:1@*/;
    UINT16 audio_pid1           /*#name:Audio Pid1|pos:4@*/;
    UINT16 audio_pid2           /*#name:Audio Pid2|pos:5@*/;
    UINT16 audio_pid3           /*#name:Audio Pid3|pos:6@*/;
    UINT16 audio_lang[3]        /*#pos:21|masked:1@*/;

    UINT16 name_len             /*#pos:22|masked:1@*/;
    char service_name[62]       /*#name:Service Name|type:string|pos:1@*/;

    UINT16 provider_name_len    /*#pos:23|masked:1@*/;
    char service_provider_name[62] /*#type:string|pos:16@*/;

    UINT16 cas_count            /*#pos:24|masked:1@*/;
    UINT16 cas_sysid[8]         /*#pos:25|masked:1@*/;
} DEF_PROG_NODE;
